// Named profiles against the lab library: saved, activated (only what differs is written), renamed,
// deleted, limited; refused profile files as a table; switching by the active program's rule.
#include "devices/device_map.h"
#include "session/device_sessions.h"
#include "keeper/keeper.h"
#include "keeper/keeper_commands.h"
#include "keeper/profile_book.h"
#include "lab_fixture.h"
#include "lab_store.h"
#include "platform/fake/fake_active_window.h"

#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using Command = void (KeeperCommands::*)(const QJsonObject&, ReplyFn);

class TestProfiles : public QObject {
    Q_OBJECT

    std::unique_ptr<LabFixture> m_lab;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DeviceSessions> m_sessions;
    DeviceStore* m_store = nullptr;
    std::atomic<bool> m_firmware { false }; // a firmware update runs
    std::unique_ptr<Keeper> m_keeper;
    std::unique_ptr<KeeperCommands> m_commands;
    const QString m_key = QStringLiteral("TSV-MOUSE-T100");
    const DeviceIdentity m_id { QStringLiteral("TSV-MOUSE-T100"), QStringLiteral("SN-mouse") };

    DeviceState labState()
    {
        LabStore store(m_lab->labPath());
        store.refresh();
        return store.state().devices.value(QStringLiteral("mouse"));
    }
    void labChange(const std::function<void(DeviceState&)>& change)
    {
        LabStore store(m_lab->labPath());
        QVERIFY(store.modify([&](const Lab&, LabState& state) {
            change(state.devices[QStringLiteral("mouse")]);
            return true;
        }));
    }
    // The reply of a command: (success, text).
    QPair<bool, QString> call(Command command, QJsonObject request)
    {
        if (!request.contains(QLatin1String("Version")))
            request.insert(QStringLiteral("Version"), m_key);
        QPair<bool, QString> result { false, QStringLiteral("no reply") };
        (m_commands.get()->*command)(request, [&result](bool ok, const QString& text) { result = { ok, text }; });
        return result;
    }
    QString list() { return call(&KeeperCommands::ListProfiles, {}).second; }
    // The wanted state as if the page had written these settings (the device holds them too).
    void set(const QMap<int, QByteArray>& properties, const QByteArray& lighting = {})
    {
        QVERIFY(m_store->update(m_id, [&](WantedState& s) {
            for (auto it = properties.begin(); it != properties.end(); ++it)
                s.properties.insert(it.key(), it.value());
            if (!lighting.isEmpty())
                s.lighting = lighting;
        }));
        labChange([&](DeviceState& s) {
            for (auto it = properties.begin(); it != properties.end(); ++it)
                s.properties.insert(it.key(), it.value());
        });
    }
    QString profileFile() const { return m_dir->filePath(QStringLiteral("profiles/TSV-MOUSE-T100@SN-mouse.json")); }
    void writeProfileFile(const QByteArray& bytes)
    {
        QDir().mkpath(m_dir->filePath(QStringLiteral("profiles")));
        QFile file(profileFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init()
    {
        m_lab = std::make_unique<LabFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_sessions = std::make_unique<DeviceSessions>(LabFixture::libraryPath(), m_dir->path());
        m_store = &m_sessions->store();
        Keeper::Services services;
        services.sessions = m_sessions.get();
        m_firmware = false;
        services.firmwareRunning = [this] { return m_firmware.load(); };
        m_keeper = std::make_unique<Keeper>(services);
        m_commands = std::make_unique<KeeperCommands>(*m_sessions, *m_keeper, m_dir->filePath("backups"));
    }

    void savesActivatesRenamesDeletes()
    {
        set({ { 16, "\x01\x02" }, { 17, "\x07" } });
        QCOMPARE(call(&KeeperCommands::SaveProfile, { { "Name", "Work" } }).second, QStringLiteral("SaveProfile success"));
        set({ { 16, "\x03\x04" } }, QByteArray(WantedState::LightingFrameSize, '\x05'));
        QSignalSpy saved(m_commands.get(), &KeeperCommands::hostEvent);
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Game" } }).first);
        // A saved profile is the active one.
        QCOMPARE(static_cast<const QList<QVariantList>&>(saved), (QList<QVariantList> { { "ProfileActivated", QVariantList { m_key, "Game" } } }));
        QCOMPARE(list(), QStringLiteral("[{\"active\":true,\"name\":\"Game\"},{\"active\":false,\"name\":\"Work\"}]"));

        // Only property 16 differs: one write, verified; the profile's lighting is sent.
        const qint64 before = labState().writeCount;
        QSignalSpy events(m_commands.get(), &KeeperCommands::hostEvent);
        QCOMPARE(call(&KeeperCommands::ActivateProfile, { { "Name", "Work" } }).second,
            QStringLiteral("ActivateProfile success: 1 stretches written"));
        QCOMPARE(labState().writeCount - before, 1);
        QCOMPARE(labState().properties.value(16), QByteArray("\x01\x02"));
        QCOMPARE(m_store->load(m_id)->properties.value(16), QByteArray("\x01\x02"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0), (QVariantList { "DeviceReapplied", QVariantList { m_key, 1 } }));
        QCOMPARE(events.at(1), (QVariantList { "ProfileActivated", QVariantList { m_key, "Work" } }));
        // Again: nothing differs, nothing is written, the active profile stays.
        QCOMPARE(call(&KeeperCommands::ActivateProfile, { { "Name", "Work" } }).second,
            QStringLiteral("ActivateProfile success: 0 stretches written"));
        QCOMPARE(labState().writeCount - before, 1);
        QCOMPARE(events.size(), 2);
        QCOMPARE(call(&KeeperCommands::ActivateProfile, { { "Name", "Game" } }).second,
            QStringLiteral("ActivateProfile success: 1 stretches written"));
        QCOMPARE(labState().lastFrame, QByteArray(WantedState::LightingFrameSize, '\x05'));

        events.clear();
        QCOMPARE(call(&KeeperCommands::RenameProfile, { { "Name", "Game" }, { "NewName", "Play" } }).second,
            QStringLiteral("RenameProfile success"));
        QCOMPARE(list(), QStringLiteral("[{\"active\":true,\"name\":\"Play\"},{\"active\":false,\"name\":\"Work\"}]"));
        // Renaming or deleting the active profile changes what pages show as active; other profiles do not.
        QCOMPARE(call(&KeeperCommands::RenameProfile, { { "Name", "Work" }, { "NewName", "Office" } }).second,
            QStringLiteral("RenameProfile success"));
        QCOMPARE(call(&KeeperCommands::RenameProfile, { { "Name", "Office" }, { "NewName", "Work" } }).second,
            QStringLiteral("RenameProfile success"));
        QCOMPARE(static_cast<const QList<QVariantList>&>(events),
            (QList<QVariantList> { { "ProfileActivated", QVariantList { m_key, "Play" } } }));
        QCOMPARE(call(&KeeperCommands::ActivateProfile, { { "Name", "Game" } }).second,
            QStringLiteral("ActivateProfile failed: no profile Game"));
        QCOMPARE(call(&KeeperCommands::RenameProfile, { { "Name", "Work" }, { "NewName", "Play" } }).second,
            QStringLiteral("RenameProfile failed: a profile Play exists already"));
        QCOMPARE(call(&KeeperCommands::DeleteProfile, { { "Name", "Play" } }).second, QStringLiteral("DeleteProfile success"));
        QCOMPARE(list(), QStringLiteral("[{\"active\":false,\"name\":\"Work\"}]"));
        QCOMPARE(events.last(), (QVariantList { "ProfileActivated", QVariantList { m_key, QString() } }));
        QCOMPARE(events.size(), 2);
        QCOMPARE(call(&KeeperCommands::DeleteProfile, { { "Name", "Play" } }).second,
            QStringLiteral("DeleteProfile failed: no profile Play"));
        QCOMPARE(call(&KeeperCommands::SaveProfile, { { "Version", "NO-SUCH" }, { "Name", "X" } }).second,
            QStringLiteral("SaveProfile failed: no device NO-SUCH"));
    }

    // A profile saved after another one set more takes the device's bytes of those regions, so that
    // switching back and forth lands on the same settings.
    void switchingBackPutsBackWhatTheOtherProfileSet()
    {
        set({ { 16, "\x01" }, { 20, "\x0a\x0b" } });
        QVERIFY(m_store->update(m_id, [](WantedState& s) { s.recordMemory(0x100, "\x11\x22"); }));
        labChange([](DeviceState& s) { s.memory.replace(0x100, 2, "\x11\x22"); });
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Game" } }).first);
        // A reset dropped property 20 and the memory from the wanted state; the device holds its defaults.
        QVERIFY(m_store->save([&] {
            WantedState s;
            s.identity = m_id;
            s.properties.insert(16, "\x02");
            return s;
        }()));
        labChange([](DeviceState& s) {
            s.properties.insert(16, "\x02");
            s.properties.insert(20, QByteArray(2, '\x09'));
            s.memory.replace(0x100, 2, QByteArray(2, '\0'));
        });
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Desk" } }).first);
        QCOMPARE(call(&KeeperCommands::ActivateProfile, { { "Name", "Game" } }).second,
            QStringLiteral("ActivateProfile success: 3 stretches written"));
        QCOMPARE(labState().memory.mid(0x100, 2), QByteArray("\x11\x22"));
        QCOMPARE(call(&KeeperCommands::ActivateProfile, { { "Name", "Desk" } }).second,
            QStringLiteral("ActivateProfile success: 3 stretches written"));
        QCOMPARE(labState().properties.value(20), QByteArray(2, '\x09'));
        QCOMPARE(labState().properties.value(16), QByteArray("\x02"));
        QCOMPARE(labState().memory.mid(0x100, 2), QByteArray(2, '\0'));
    }

    // A setting first made after a profile was saved goes back to what the device held before, when
    // switching back to that profile; memory as well as buttons.
    void aLaterSettingGoesBackWithTheEarlierProfile()
    {
        labChange([](DeviceState& s) {
            s.properties.insert(17, "\x0f");
            s.memory.replace(0x300, 3, "\x01\x02\x03");
        });
        set({ { 16, "\x01" } });
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Desk" } }).first);
        set({ { 17, "\x07" } });
        QVERIFY(m_store->update(m_id, [](WantedState& s) { s.recordMemory(0x301, "\x09"); }));
        labChange([](DeviceState& s) { s.memory.replace(0x301, 1, "\x09"); });
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Game" } }).first);

        QCOMPARE(call(&KeeperCommands::ActivateProfile, { { "Name", "Desk" } }).second,
            QStringLiteral("ActivateProfile success: 2 stretches written"));
        QCOMPARE(labState().properties.value(17), QByteArray("\x0f"));
        QCOMPARE(labState().memory.mid(0x300, 3), QByteArray("\x01\x02\x03"));
        QCOMPARE(call(&KeeperCommands::ActivateProfile, { { "Name", "Game" } }).second,
            QStringLiteral("ActivateProfile success: 2 stretches written"));
        QCOMPARE(labState().properties.value(17), QByteArray("\x07"));
        QCOMPARE(labState().memory.mid(0x300, 3), QByteArray("\x01\x09\x03"));
        QCOMPARE(labState().properties.value(16), QByteArray("\x01"));
    }

    void namesAndCountsAreLimited_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Game" << true;
        QTest::newRow("64 characters") << QString(64, 'x') << true;
        QTest::newRow("unicode") << QString::fromUtf8("游戏 1") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("65 characters") << QString(65, 'x') << false;
        QTest::newRow("spaces only") << "   " << false;
        QTest::newRow("control character") << "a\nb" << false;
    }

    void namesAndCountsAreLimited()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        const auto saved = call(&KeeperCommands::SaveProfile, { { "Name", name } });
        QVERIFY2(saved.first == valid, qPrintable(saved.second));
        QCOMPARE(call(&KeeperCommands::RenameProfile, { { "Name", name }, { "NewName", name + "!" } }).first,
            valid && name.size() < 64);
    }

    // One check at save, rename, rules and load: what a save accepts is stored as checked and reads back,
    // so the next listing and the next save never find the file refused.
    void namesAreStoredAsChecked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored"); // empty: refused
        // Not fromUtf16: it takes a leading byte-order mark for one and drops it.
        const auto u = [](const char16_t* text) { return QStringView(text).toString(); };
        QTest::newRow("plain") << "Game"
                               << "Game";
        QTest::newRow("decomposed accent") << u(u"Cafe\u0301") << u(u"Caf\u00e9");
        QTest::newRow("byte-order mark alone") << u(u"\ufeff") << "";
        QTest::newRow("byte-order mark first") << u(u"\ufeffGame") << "";
        QTest::newRow("zero-width space") << u(u"Ga\u200bme") << "";
        QTest::newRow("zero-width joiner") << u(u"Ga\u200dme") << "";
        QTest::newRow("right-to-left override") << u(u"\u202eemaG") << "";
        QTest::newRow("left-to-right isolate") << u(u"\u2066Game\u2069") << "";
        QTest::newRow("line separator") << u(u"Ga\u2028me") << "";
        QTest::newRow("delete") << "Game"
                                << "";
    }

    void namesAreStoredAsChecked()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        const auto saved = call(&KeeperCommands::SaveProfile, { { "Name", name } });
        QVERIFY2(saved.first == !stored.isEmpty(), qPrintable(saved.second));
        const auto listed = call(&KeeperCommands::ListProfiles, {});
        QVERIFY2(listed.first, qPrintable(listed.second));
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Other" } }).first);
        QVERIFY(!QFile::exists(profileFile() + ".bad"));
        const QJsonArray rules { QJsonObject { { "program", "game" }, { "Version", m_key }, { "profile", name } } };
        QCOMPARE(call(&KeeperCommands::SetProfileRules, { { "Rules", rules } }).first, !stored.isEmpty());
        const auto readRules = call(&KeeperCommands::GetProfileRules, {});
        QVERIFY2(readRules.first, qPrintable(readRules.second));
        if (stored.isEmpty()) {
            QCOMPARE(list(), QStringLiteral("[{\"active\":true,\"name\":\"Other\"}]"));
            return;
        }
        QVERIFY2(list().contains(QStringLiteral("{\"active\":false,\"name\":\"") + stored + "\"}"), qPrintable(list()));
        QCOMPARE(
            QJsonDocument::fromJson(readRules.second.toUtf8()).array().at(0).toObject().value("profile").toString(),
            stored);
        // Asked for in the form it was given, the profile is found.
        QVERIFY(call(&KeeperCommands::ActivateProfile, { { "Name", name } }).first);
        QVERIFY(list().contains(QStringLiteral("{\"active\":true,\"name\":\"") + stored + "\"}"));
    }

    // The pages check a name before they send it: both checks take the cases of one table.
    void namesAgreeWithThePages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QFile table(qEnvironmentVariable("TESSAVINE_SOURCE_DIR") + QStringLiteral("/tests/pages/profile-names.json"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        const QJsonArray cases = QJsonDocument::fromJson(table.readAll()).array();
        QVERIFY(cases.size() > 10);
        for (const QJsonValue& row : cases) {
            const QJsonObject o = row.toObject();
            QTest::newRow(qPrintable(o.value("case").toString()))
                << o.value("name").toString() << o.value("accepted").toBool();
        }
    }
    void namesAgreeWithThePages()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(ProfileBook::checkedName(name).has_value(), accepted);
        QCOMPARE(call(&KeeperCommands::SaveProfile, { { "Name", name } }).first, accepted);
    }

    void aDeviceKeepsAtMost64Profiles()
    {
        for (int i = 0; i < ProfileBook::MaxProfiles; ++i)
            QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", QString::number(i) } }).first);
        QCOMPARE(call(&KeeperCommands::SaveProfile, { { "Name", "one more" } }).second,
            QStringLiteral("SaveProfile failed: a device keeps at most 64 profiles"));
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "7" } }).first); // replacing one is fine
    }

    void refusesBadProfileFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        const auto file = [](const QByteArray& profiles, const QByteArray& extra = {}) {
            return QByteArray("{\"schema\":1,") + extra + "\"profiles\":" + profiles + "}";
        };
        const QByteArray sane = "{\"schema\":1,\"model\":\"TSV-MOUSE-T100\",\"properties\":{\"16\":\"01,02\"}}";
        QTest::newRow("not JSON") << QByteArray("{\"schema\":1,") << "not a JSON object";
        QTest::newRow("truncated") << file("{\"Game\":" + sane + "}").chopped(3) << "not a JSON object";
        QTest::newRow("no schema") << QByteArray("{\"profiles\":{}}") << "schema: missing";
        QTest::newRow("newer schema") << QByteArray("{\"schema\":2,\"profiles\":{}}") << "newer version";
        QTest::newRow("profiles not an object") << file("[]") << "profiles: not an object";
        QTest::newRow("bad name") << file("{\"a\\u0001\":" + sane + "}") << "not a profile name";
        QTest::newRow("profile not an object") << file("{\"Game\":3}") << "profiles.Game: not an object";
        QTest::newRow("property out of range") << file("{\"Game\":" + QByteArray(sane).replace("16", "300") + "}")
                                               << "profiles.Game.properties.300: not a property number";
        QTest::newRow("memory outside any device")
            << file("{\"Game\":" + QByteArray(sane).replace("}}", "},\"memory\":[{\"address\":\"0xfffff\",\"bytes\":\"01,02\"}]}")
                   + "}")
            << "outside any device's memory";
        QTest::newRow("another model") << file("{\"Game\":" + QByteArray(sane).replace("T100", "K200") + "}")
                                       << "profiles.Game.model: another device's";
        QTest::newRow("baseline of another model") << file("{}", "\"baseline\":" + QByteArray(sane).replace("T100", "K200") + ",")
                                                   << "baseline.model: another device's";
        QTest::newRow("baseline with a bad property") << file("{}", "\"baseline\":" + QByteArray(sane).replace("01,02", "1x") + ",")
                                                      << "baseline.properties.16: not a hexadecimal byte list";
        QTest::newRow("active names no profile") << file("{\"Game\":" + sane + "}", "\"active\":\"Work\",")
                                                 << "active: names no profile";
        QByteArray many = "{";
        for (int i = 0; i <= ProfileBook::MaxProfiles; ++i)
            many += (i ? "," : "") + QByteArray("\"p") + QByteArray::number(i) + "\":" + sane;
        QTest::newRow("huge count") << file(many + "}") << "profiles: more than 64";
    }

    void refusesBadProfileFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        writeProfileFile(contents);
        const qint64 before = labState().writeCount;
        const auto listed = call(&KeeperCommands::ListProfiles, {});
        QVERIFY(!listed.first);
        QVERIFY2(listed.second.contains(message), qPrintable(listed.second));
        const auto activated = call(&KeeperCommands::ActivateProfile, { { "Name", "Game" } });
        QVERIFY2(!activated.first && activated.second.contains(message), qPrintable(activated.second));
        QVERIFY(!call(&KeeperCommands::RenameProfile, { { "Name", "Game" }, { "NewName", "B" } }).first);
        QVERIFY(!call(&KeeperCommands::DeleteProfile, { { "Name", "Game" } }).first);
        QCOMPARE(labState().writeCount, before);
        // Saving keeps the refused file aside and starts afresh.
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Fresh" } }).first);
        QCOMPARE(list(), QStringLiteral("[{\"active\":true,\"name\":\"Fresh\"}]"));
        QFile bad(profileFile() + ".bad");
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), contents);
    }

    // A backup is read only from a regular file below the backups folder: a link out (also when a NUL hides
    // it from a check by name), a FIFO or a device is refused without waiting or reading it.
    void restoresOnlyFromTheBackupsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("a backup") << "mine.backup"
                                  << "";
        QTest::newRow("a link out") << "link.backup"
                                    << "leads outside its folder";
        QTest::newRow("a link out, NUL after it")
            << QStringLiteral("link.backup") + QChar(0) << "must name a file inside the backups folder";
        QTest::newRow("a folder link out") << "out/outside.backup"
                                           << "leads outside its folder";
        QTest::newRow("a FIFO") << "fifo.backup"
                                << "not a regular file";
        QTest::newRow("an endless device") << "zero.backup"
                                           << "leads outside its folder";
        QTest::newRow("a parent") << "../outside/outside.backup"
                                  << "must name a file inside the backups folder";
    }

    void restoresOnlyFromTheBackupsFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QVERIFY(call(&KeeperCommands::BackupDevice, { { "FilePath", "mine.backup" } }).first);
        const QString backups = m_dir->filePath("backups");
        QVERIFY(QDir().mkpath(m_dir->filePath("outside")));
        QVERIFY(QFile::copy(backups + "/mine.backup", m_dir->filePath("outside/outside.backup")));
        QVERIFY(QFile::link(m_dir->filePath("outside/outside.backup"), backups + "/link.backup"));
        QVERIFY(QFile::link(m_dir->filePath("outside"), backups + "/out"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), backups + "/zero.backup"));
        QCOMPARE(::mkfifo(QFile::encodeName(backups + "/fifo.backup").constData(), 0600), 0);
        const auto restored = call(&KeeperCommands::RestoreDevice, { { "FilePath", name }, { "DryRun", "true" } });
        QVERIFY2(restored.first == message.isEmpty(), qPrintable(restored.second));
        QVERIFY2(restored.second.contains(message), qPrintable(restored.second));
    }

    // Only on request; a device present now stays, however long ago the store last saw it.
    void pruneForgetsDevicesNotSeenForAYear()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const DeviceIdentity old { "TSV-MOUSE-OLD", "1" }, recent { "TSV-MOUSE-NEW", "2" };
        QVERIFY(m_store->update(old, [&](WantedState& s) { s.lastSeen = now.addDays(-400); }));
        QVERIFY(m_store->update(recent, [&](WantedState& s) { s.lastSeen = now.addDays(-300); }));
        QVERIFY(m_store->update(m_id, [&](WantedState& s) { s.lastSeen = now.addDays(-400); }));
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Kept" } }).first);
        ProfileBook::Profiles profiles;
        profiles.byName.insert("Gone", WantedState { old, now, {}, {}, {}, {} });
        ProfileBook book(m_dir->filePath("profiles"));
        QVERIFY(book.save(old, profiles));
        QVERIFY(m_store->savePendingRestore(old, "pending"));

        QCOMPARE(call(&KeeperCommands::PruneDeviceStore, {}).second,
            QStringLiteral("PruneDeviceStore success: 1 devices removed"));
        QVERIFY(!QFile::exists(m_store->filePath(old)));
        QVERIFY(!QFile::exists(m_store->filePath(old) + ".restore"));
        QVERIFY(!QFile::exists(book.filePath(old)));
        QVERIFY(QFile::exists(m_store->filePath(recent)));
        QVERIFY(QFile::exists(m_store->filePath(m_id)));
        QCOMPARE(list(), QStringLiteral("[{\"active\":true,\"name\":\"Kept\"}]"));
        QCOMPARE(call(&KeeperCommands::PruneDeviceStore, {}).second,
            QStringLiteral("PruneDeviceStore success: 0 devices removed"));
    }

    void refusesBadRules_data()
    {
        QTest::addColumn<QJsonValue>("rules");
        QTest::addColumn<QString>("message");
        const auto rule = [](const QJsonValue& program, const QJsonValue& version, const QJsonValue& profile) {
            QJsonObject o { { "program", program }, { "Version", version }, { "profile", profile } };
            for (const QString& key : o.keys()) {
                if (o.value(key).isUndefined())
                    o.remove(key);
            }
            return o;
        };
        QTest::newRow("not an array") << QJsonValue("nope") << "SetProfileRules failed: Rules: not an array";
        QTest::newRow("absent") << QJsonValue() << "SetProfileRules failed: Rules: not an array";
        QTest::newRow("not an object") << QJsonValue(QJsonArray { 3 }) << "Rules[0]: not an object";
        QTest::newRow("no Version") << QJsonValue(QJsonArray { rule("a", QJsonValue::Undefined, "P") })
                                    << "Rules[0].Version: not a device";
        QTest::newRow("number as Version") << QJsonValue(QJsonArray { rule("a", 5, "P") })
                                           << "Rules[0].Version: not a text";
        QTest::newRow("no profile") << QJsonValue(QJsonArray { rule("a", "V", QJsonValue::Undefined) })
                                    << "Rules[0].profile: not a profile name";
        QTest::newRow("path as program") << QJsonValue(QJsonArray { rule("/usr/bin/a", "V", "P") })
                                         << "Rules[0].program: not a program's file name";
        QTest::newRow("control character in program") << QJsonValue(QJsonArray { rule("a\tb", "V", "P") })
                                                       << "Rules[0].program";
        QTest::newRow("second default") << QJsonValue(QJsonArray { rule("", "V", "P"), rule("", "V", "Q") })
                                        << "Rules[1]: a second rule for the same program and device";
        QJsonArray many;
        for (int i = 0; i <= ProfileBook::MaxRules; ++i)
            many.append(rule(QString::number(i), "V", "P"));
        QTest::newRow("huge count") << QJsonValue(many) << "Rules: more than 256 rules";
    }

    void refusesBadRules()
    {
        QFETCH(QJsonValue, rules);
        QFETCH(QString, message);
        QJsonObject request;
        if (!rules.isUndefined() && !rules.isNull())
            request.insert("Rules", rules);
        const auto result = call(&KeeperCommands::SetProfileRules, request);
        QVERIFY(!result.first);
        QVERIFY2(result.second.contains(message), qPrintable(result.second));
        QCOMPARE(call(&KeeperCommands::GetProfileRules, {}).second, QStringLiteral("[]"));
        // The same rules in a file are refused when read.
        if (rules.isArray()) {
            QDir().mkpath(m_dir->filePath("profiles"));
            QFile file(m_dir->filePath("profiles/rules.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(QJsonObject { { "schema", 1 }, { "rules", rules } }).toJson());
            file.close();
            const auto read = call(&KeeperCommands::GetProfileRules, {});
            QVERIFY2(!read.first && read.second.contains(message), qPrintable(read.second));
        }
    }

    // The rules take the program in front to a profile: its own rule, else the device's default.
    void switchesWithTheActiveProgram_data()
    {
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QStringList>("active"); // the active profile after each program came to the front
        QTest::addColumn<int>("writes"); // Desk is active at the start
        QTest::newRow("own rule and default") << true << QStringList { "editor", "supergame", "editor" }
                                              << QStringList { "Desk", "Game", "Desk" } << 2;
        QTest::newRow("no window is the default") << true << QStringList { "supergame", "" }
                                                  << QStringList { "Game", "Desk" } << 2;
        QTest::newRow("names compare exactly") << true << QStringList { "supergame", "SuperGame" }
                                               << QStringList { "Game", "Desk" } << 2;
        QTest::newRow("another device's rule") << true << QStringList { "othergame" } << QStringList { "Desk" } << 0;
        QTest::newRow("without a default the profile stays")
            << false << QStringList { "supergame", "editor", "", "supergame" }
            << QStringList { "Game", "Game", "Game", "Game" } << 1;
    }

    void switchesWithTheActiveProgram()
    {
        QFETCH(bool, withDefault);
        QFETCH(QStringList, programs);
        QFETCH(QStringList, active);
        QFETCH(int, writes);
        set({ { 16, "\x01\x02" } });
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Desk" } }).first);
        set({ { 16, "\x05\x06" } });
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Game" } }).first);
        QVERIFY(call(&KeeperCommands::ActivateProfile, { { "Name", "Desk" } }).first);
        QJsonArray rules { QJsonObject { { "program", "supergame" }, { "Version", m_key }, { "profile", "Game" } },
            QJsonObject { { "program", "othergame" }, { "Version", "TSV-MOUSE-OTHER" }, { "profile", "Game" } } };
        if (withDefault)
            rules.append(QJsonObject { { "program", "" }, { "Version", m_key }, { "profile", "Desk" } });
        // As a page may send it: the array's JSON text.
        QCOMPARE(call(&KeeperCommands::SetProfileRules,
                     { { "Rules", QString::fromUtf8(QJsonDocument(rules).toJson(QJsonDocument::Compact)) } })
                     .second,
            QStringLiteral("SetProfileRules success"));
        QCOMPARE(QJsonDocument::fromJson(call(&KeeperCommands::GetProfileRules, {}).second.toUtf8()).array(), rules);

        FakeActiveWindow window;
        window.activate(QStringLiteral("terminal"));
        window.start();
        const qint64 before = labState().writeCount;
        QSignalSpy events(m_commands.get(), &KeeperCommands::hostEvent);
        m_commands->setActiveWindow(&window);
        const QByteArray desk("\x01\x02"), game("\x05\x06");
        QStringList activated; // what "ProfileActivated" told the pages, in order
        for (int i = 0; i < programs.size(); ++i) {
            window.activate(programs.at(i));
            // Switches run on their own thread.
            QTRY_VERIFY_WITH_TIMEOUT(!m_commands->isSwitching(), 30000);
            QVERIFY2(list().contains("{\"active\":true,\"name\":\"" + active.at(i) + "\"}"), qPrintable(programs.at(i)));
            QCOMPARE(labState().properties.value(16), active.at(i) == "Desk" ? desk : game);
            if (active.at(i) != (i ? active.at(i - 1) : QStringLiteral("Desk")))
                activated.append(active.at(i));
        }
        // Only switches write, one differing stretch each.
        QCOMPARE(labState().writeCount - before, writes);
        // The events come to this thread once the switches are done.
        const auto told = [&events, this] {
            QStringList names;
            for (const QList<QVariant>& event : events) {
                if (event.at(0) == "ProfileActivated" && event.at(1).toList().at(0).toString() == m_key)
                    names.append(event.at(1).toList().at(1).toString());
            }
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(told(), activated, 30000);
    }

    // A switch by the rules runs beside the GUI thread: it waits for a write that holds the store's lock
    // (as a page's write does), and for the end of a firmware update, then lands.
    void switchesWaitForOtherWritesAndFirmwareUpdates()
    {
        set({ { 16, "\x01\x02" } });
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Desk" } }).first);
        set({ { 16, "\x05\x06" } });
        QVERIFY(call(&KeeperCommands::SaveProfile, { { "Name", "Game" } }).first);
        const QJsonArray rules { QJsonObject { { "program", "supergame" }, { "Version", m_key }, { "profile", "Game" } },
            QJsonObject { { "program", "" }, { "Version", m_key }, { "profile", "Desk" } } };
        QVERIFY(call(&KeeperCommands::SetProfileRules, { { "Rules", rules } }).first);
        FakeActiveWindow window;
        window.activate(QStringLiteral("supergame"));
        window.start();
        m_commands->setActiveWindow(&window);
        QTRY_VERIFY_WITH_TIMEOUT(!m_commands->isSwitching(), 30000);
        const qint64 before = labState().writeCount;

        {
            // This thread writes (the lock is recursive: a switch on this thread would go through at once).
            QMutexLocker pageWrite(&m_store->writeLock());
            window.activate(QStringLiteral("editor"));
            QVERIFY(m_commands->isSwitching());
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            QCOMPARE(labState().writeCount, before);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_commands->isSwitching(), 30000);
        QCOMPARE(labState().properties.value(16), QByteArray("\x01\x02"));
        QCOMPARE(labState().writeCount - before, 1);

        // Nothing is switched while an update runs; its end applies the rules for the program in front then.
        m_firmware = true;
        window.activate(QStringLiteral("supergame"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_commands->isSwitching(), 30000);
        QCOMPARE(labState().writeCount - before, 1);
        QVERIFY(list().contains("{\"active\":true,\"name\":\"Desk\"}"));
        // A page's activation is refused meanwhile, with nothing recorded.
        QCOMPARE(call(&KeeperCommands::ActivateProfile, { { "Name", "Game" } }).second,
            QStringLiteral("ActivateProfile failed: a firmware update runs; try again when it has ended"));
        QCOMPARE(m_store->load(m_id)->properties.value(16), QByteArray("\x01\x02"));
        QVERIFY(list().contains("{\"active\":true,\"name\":\"Desk\"}"));
        m_firmware = false;
        m_keeper->onFirmwareUpdateEnded();
        QTRY_COMPARE_WITH_TIMEOUT(labState().properties.value(16), QByteArray("\x05\x06"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_commands->isSwitching(), 30000);
        QVERIFY(list().contains("{\"active\":true,\"name\":\"Game\"}"));
    }
};

QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
