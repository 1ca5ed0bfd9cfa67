// The device commands as the dispatcher calls them, over the lab library, with
// host events seen through QSignalSpy and the firmware waits faked.
#include "devices/device_commands.h"
#include "plain_device_access.h"
#include "devices/device_library_path.h"
#include "firmware_writer.h"
#include "lab_fixture.h"
#include "lab_store.h"
#include "platform/fake/fake_device_notifier.h"
#include "platform/fake/fake_sleeper.h"

#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Records the last call of a ReplyFn; the returned function captures this, so the recorder must
// outlive every call of it, and each call overwrites the previous one.
struct RecordedReply {
    bool called = false;
    bool success = false;
    QString text;
    ReplyFn fn()
    {
        return [this](bool ok, const QString& t) {
            called = true;
            success = ok;
            text = t;
        };
    }
};

// Builds a command request keyed by device version; an update request also carries the image path,
// which other commands leave empty.
QJsonObject request(const QString& version, const QString& filePath = QString())
{
    return QJsonObject { { QStringLiteral("Version"), version }, { QStringLiteral("FilePath"), filePath } };
}

// Collects, in order, the state text of every RefreshUpdateState host event the spy saw; an event
// whose argument list is empty yields an empty string, and all other events are skipped.
QStringList updateStates(const QSignalSpy& spy)
{
    QStringList states;
    for (const QList<QVariant>& event : spy) {
        if (event.at(0).toString() == QLatin1String("RefreshUpdateState"))
            states << event.at(1).toList().value(0).toString();
    }
    return states;
}

// Reads the lab afresh through a new store on each call, so it shows what the library wrote up to
// now; an id missing from the lab gives a default-constructed DeviceState.
DeviceState labState(const LabFixture& lab, const QString& id = QStringLiteral("mouse"))
{
    LabStore store(lab.labPath());
    store.refresh();
    return store.state().devices.value(id);
}

// A failing open ends only this helper, but QVERIFY still marks the test as failed.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A file that can't be opened reads as empty, so a missing file compares equal to an empty
// expected image.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// m_key is the version key that the lab's default mouse is listed under.
class TestDeviceCommands : public QObject {
    Q_OBJECT

    const QString m_key = QStringLiteral("TSV-MOUSE-T100");

    // Runs one update to its end; returns the update states it sent.
    static QStringList runUpdate(DeviceCommands& commands, const QString& key, const QString& file)
    {
        // The spy is attached before the update starts, so the first state sent is caught.
        QSignalSpy events(&commands, &DeviceCommands::hostEvent);
        RecordedReply reply;
        commands.ExecuteUpdateFirmware(request(key, file), reply.fn());
        // QTRY_VERIFY returns from its enclosing function on failure, so it is wrapped in a void
        // lambda; the waiting ends once the update has stopped and has sent either "100" or "-1",
        // or after 20000 ms.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!commands.updatingFirmware()
                    && (updateStates(events).contains(QStringLiteral("100"))
                        || updateStates(events).contains(QStringLiteral("-1"))),
                20000);
        }();
        // Delivers whatever is still queued, so that a late reply is seen before it is checked.
        QCoreApplication::processEvents();
        // An update reports only through host events; a reply turns the result into a list that
        // matches no expected states.
        if (reply.called)
            return { QStringLiteral("unexpected reply") };
        return updateStates(events);
    }

private slots:
    // The listing is one JSON array whose keys come out sorted; backslashes in the device path are
    // doubled because JSON escapes them.
    void listsDevicesAsJson()
    {
        LabFixture lab;
        PlainDeviceAccess access(LabFixture::libraryPath());
        DeviceCommands commands(access, std::make_shared<FakeSleeper>());
        RecordedReply reply;
        commands.GetDevicesList({}, reply.fn());
        QVERIFY(reply.success);
        QCOMPARE(reply.text,
            QStringLiteral("[{\"DevicePath\":\"")
                + LabFixture::col02Path(QStringLiteral("mouse")).replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
                + QStringLiteral("\",\"KRVersion\":\"TSV\",\"LastVersionNum\":\"10\",\"Sn\":\"SN-mouse\",\"Version\":"
                                 "\"TSV-MOUSE-T100\"}]"));
        // Listing also fills the access object's device map, keyed by version.
        QVERIFY(access.devices().contains(m_key));

        // With a fixture of no devices in place, listing again gives "[]" and empties the map
        // instead of keeping the old entry.
        LabFixture empty(QJsonArray {});
        commands.GetDevicesList({}, reply.fn());
        QCOMPARE(reply.text, QStringLiteral("[]"));
        QVERIFY(access.devices().devices().isEmpty());
    }

    void resetCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("listedFirst");
        QTest::addColumn<QString>("reply");
        // For rows that pass, the expected reply ends in "success" and the named reset counter in
        // the lab rises to 1.
        QTest::addColumn<int>("labResetMode"); // the lab's reset counted, 0 for none
        // The device map is still empty before any listing, so even the known key fails and the
        // lab sees no reset.
        QTest::newRow("device, before any listing") << "RestDevice" << m_key << false << "RestDevice failed" << 0;
        QTest::newRow("device") << "RestDevice" << m_key << true << "RestDevice success" << 2;
        QTest::newRow("buttons") << "RestButtonData" << m_key << true << "RestButtonData success" << 3;
        // An unknown version fails without reaching the lab.
        QTest::newRow("buttons of an unknown device") << "RestButtonData"
                                                      << "other" << true << "RestButtonData failed" << 0;
    }
    void resetCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, version);
        QFETCH(bool, listedFirst);
        QFETCH(QString, reply);
        QFETCH(int, labResetMode);
        LabFixture lab;
        PlainDeviceAccess access(LabFixture::libraryPath());
        DeviceCommands commands(access, std::make_shared<FakeSleeper>());
        CommandDispatcher dispatcher;
        // Registration is only checked for the command name; the handlers are then called
        // directly, not through the dispatcher.
        commands.registerWith(dispatcher);
        RecordedReply recorded;
        if (listedFirst)
            commands.GetDevicesList({}, recorded.fn());
        QVERIFY(dispatcher.hasHandler(command));
        if (command == QLatin1String("RestDevice"))
            commands.RestDevice(request(version), recorded.fn());
        else
            commands.RestButtonData(request(version), recorded.fn());
        QCOMPARE(recorded.text, reply);
        // Only the rows that name a reset counter expect success.
        QCOMPARE(recorded.success, labResetMode != 0);
        // Exactly the expected counter is 1 and the other stays 0; with 0 expected, both stay 0.
        for (int mode : { 2, 3 })
            QCOMPARE(labState(lab).resets[mode], qint64(mode == labResetMode ? 1 : 0));
    }

    // Plug and unplug reach the commands without an event loop, so the two events are compared at
    // once and not with QTRY.
    void deviceChangesBecomeEvents()
    {
        LabFixture lab;
        PlainDeviceAccess access(LabFixture::libraryPath());
        DeviceCommands commands(access, std::make_shared<FakeSleeper>());
        FakeDeviceNotifier notifier;
        commands.addNotifier(&notifier);
        QSignalSpy events(&commands, &DeviceCommands::hostEvent);
        QVERIFY(notifier.start());
        notifier.plug();
        notifier.unplug();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).at(0).toString(), QStringLiteral("DevicesChanged"));
        // A plug is reported as 2 and the unplug that follows as 1.
        QCOMPARE(events.at(0).at(1).toList(), QVariantList { 2 });
        QCOMPARE(events.at(1).at(1).toList(), QVariantList { 1 });
    }

    // Writes go in blocks of up to 2000 bytes: 2500 gives 2000@0 and then 500@2000, while 4000, an
    // exact multiple, ends with an empty write at 4000.
    void updatesFirmwareInBlocks_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("4000") << 4000 << QStringList({ "write 2000@0", "write 2000@2000", "write 0@4000" });
        QTest::newRow("2500") << 2500 << QStringList({ "write 2000@0", "write 500@2000" });
    }

    void updatesFirmwareInBlocks()
    {
        QFETCH(int, length);
        QFETCH(QStringList, writes);
        LabFixture lab;
        auto sleeper = std::make_shared<FakeSleeper>();
        PlainDeviceAccess access(LabFixture::libraryPath());
        DeviceCommands commands(access, sleeper);
        FakeDeviceNotifier notifier;
        notifier.start();
        commands.addNotifier(&notifier);
        // A device change while the update runs is not reported.
        sleeper->onWait = [&](int ms) {
            // The sleeper is keyed on its 5000 ms wait; the blocking queued call runs the plug in
            // the notifier's thread and finishes it before that wait returns, so a change happens
            // mid-update.
            if (ms == 5000)
                QMetaObject::invokeMethod(
                    &notifier, [&] { notifier.plug(); }, Qt::BlockingQueuedConnection);
        };
        QSignalSpy events(&commands, &DeviceCommands::hostEvent);
        RecordedReply reply;
        commands.GetDevicesList({}, reply.fn());
        const QString file = lab.path(QStringLiteral("image.bin"));
        // The same call builds the image again below, to check the file was left as it was.
        writeFile(file, makeFirmwareImage(sampleFirmwareData(length, 3)));

        const QStringList states = runUpdate(commands, m_key, file);
        // States begin at "5", end at "100" and must rise strictly with none above 100; the joined
        // list is printed if a check fails.
        QCOMPARE(states.first(), QStringLiteral("5"));
        QCOMPARE(states.last(), QStringLiteral("100"));
        int previous = 0;
        for (const QString& s : states) {
            QVERIFY2(s.toInt() > previous && s.toInt() <= 100, qPrintable(states.join(QLatin1Char(','))));
            previous = s.toInt();
        }
        // The image is the page's: read, not removed.
        QCOMPARE(readFile(file), makeFirmwareImage(sampleFirmwareData(length, 3)));
        for (const QList<QVariant>& event : events)
            QVERIFY(event.at(0).toString() != QLatin1String("DevicesChanged"));

        const DeviceState s = labState(lab);
        // The lab sees one erase, the expected block writes, a passing check and a finish, and the
        // device leaves its boot loader.
        QCOMPARE(s.updateLog, QStringList({ "erase" }) + writes + QStringList({ "check passed", "finish" }));
        QVERIFY(!s.bootLoader);
        QCOMPARE(s.firmwareLength, quint32(length));
        const QVector<int> waits = sleeper->waits();
        // Six waits plus one per write: for 4000 bytes that is 9 waits summing to 33000 + 20 × 3 =
        // 33060 ms, and for 2500 it is 8 waits and 33040 ms.
        QCOMPARE(waits.size(), 6 + writes.size());
        QCOMPARE(std::accumulate(waits.begin(), waits.end(), 0), 33000 + 20 * writes.size());

        commands.GetDevicesList({}, reply.fn());
        // After the update, the listed version number has gone from "10" to "11".
        QVERIFY2(reply.text.contains(QLatin1String("\"LastVersionNum\":\"11\"")), qPrintable(reply.text));
    }

    void refusesBadUpdates_data()
    {
        // Each row changes one thing from a good image of 3000 bytes; only the last row gets as
        // far as writing blocks.
        QTest::addColumn<QByteArray>("image"); // empty: no file at all
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("unplugInBootLoader");
        QTest::addColumn<QStringList>("log");
        const QByteArray good = makeFirmwareImage(sampleFirmwareData(3000, 5));
        const QString key = QStringLiteral("TSV-MOUSE-T100");
        QTest::newRow("wrong magic") << makeFirmwareImage(sampleFirmwareData(3000, 5), std::nullopt, 0x1017) << key
                                     << false << QStringList {};
        QTest::newRow("missing file") << QByteArray() << key << false << QStringList {};
        QTest::newRow("unknown key") << good << QStringLiteral("absent") << false << QStringList {};
        QTest::newRow("length past the image area") << makeFirmwareImage(sampleFirmwareData(3000, 5), std::nullopt,
            0x1016, 66937) << key << false << QStringList {};
        QTest::newRow("file larger than the image area")
            << good + QByteArray(67200, '\0') << key << false << QStringList {};
        // Here the device is unplugged once it is in the boot loader, so nothing is logged and yet
        // the boot loader flag stays set.
        QTest::newRow("no boot loader") << good << key << true << QStringList {};
        QTest::newRow("failing check value")
            << makeFirmwareImage(sampleFirmwareData(3000, 5), 0x12345678u) << key << false
            << QStringList({ "erase", "write 2000@0", "write 1000@2000", "check failed", "finish refused" });
    }

    void refusesBadUpdates()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, key);
        QFETCH(bool, unplugInBootLoader);
        QFETCH(QStringList, log);
        LabFixture lab;
        auto sleeper = std::make_shared<FakeSleeper>();
        if (unplugInBootLoader) {
            // On the 10000 ms wait, the lab file is rewritten with the mouse marked unplugged.
            sleeper->onWait = [&](int ms) {
                if (ms == 10000) {
                    QJsonObject mouse = LabFixture::mouse();
                    mouse.insert(QStringLiteral("plugged"), false);
                    lab.write(QJsonArray { mouse });
                }
            };
        }
        PlainDeviceAccess access(LabFixture::libraryPath());
        DeviceCommands commands(access, sleeper);
        RecordedReply reply;
        commands.GetDevicesList({}, reply.fn());
        const QString file = lab.path(QStringLiteral("image.bin"));
        // The "missing file" row writes nothing, so the path names no file.
        if (!image.isEmpty())
            writeFile(file, image);

        // Block progress may come before the failure, never "100".
        const QStringList states = runUpdate(commands, key, file);
        QCOMPARE(states.first(), QStringLiteral("5"));
        QCOMPARE(states.last(), QStringLiteral("-1"));
        QVERIFY(!states.contains(QStringLiteral("100")));
        // Refused before the boot loader: nothing between; else each step up to the one that failed (the
        // check's result shows only when the finish is refused).
        const QStringList steps = log.isEmpty() ? QStringList { "5", "-1" }
                                                : QStringList { "5", "7", "10", "50", "90", "92", "95", "-1" };
        QCOMPARE(states, steps);
        // Nothing the client did not make is removed, whatever went wrong.
        QCOMPARE(QFile::exists(file), !image.isEmpty());
        QCOMPARE(readFile(file), image);
        const DeviceState s = labState(lab);
        QCOMPARE(s.updateLog, log);
        // A refused update leaves the version number at "10".
        QCOMPARE(s.versionNumber, QStringLiteral("10"));
        // The boot loader flag is set once any update step reached the device, or in the row that
        // unplugs it while it is in the boot loader.
        QCOMPARE(s.bootLoader, !log.isEmpty() || unplugInBootLoader);
    }

    // The device, the path and the image are checked before anything else happens, and the named file stays
    // whatever it is: a text file given for a device that is not there, a relative name, a FIFO.
    void neverRemovesTheFileItIsGiven_data()
    {
        QTest::addColumn<QString>("key");
        // Each row names a kind of file, which sits beside the lab as "<name>.bin".
        QTest::addColumn<QString>("file"); // "victim" (a text file), "image" (a good image), "fifo"
        QTest::addColumn<bool>("relative");
        QTest::newRow("no such device, any file") << "NO-SUCH-DEVICE"
                                                  << "victim" << false;
        QTest::newRow("no such device, a good image") << "NO-SUCH-DEVICE"
                                                      << "image" << false;
        QTest::newRow("a file that is no image") << m_key << "victim" << false;
        QTest::newRow("a relative name") << m_key << "image" << true;
        QTest::newRow("a FIFO") << m_key << "fifo" << false;
    }

    void neverRemovesTheFileItIsGiven()
    {
        QFETCH(QString, key);
        QFETCH(QString, file);
        QFETCH(bool, relative);
        LabFixture lab;
        auto sleeper = std::make_shared<FakeSleeper>();
        PlainDeviceAccess access(LabFixture::libraryPath());
        DeviceCommands commands(access, sleeper);
        RecordedReply reply;
        commands.GetDevicesList({}, reply.fn());
        const QString path = lab.path(file + QStringLiteral(".bin"));
        const QByteArray contents
            = file == QLatin1String("image") ? makeFirmwareImage(sampleFirmwareData(3000, 5)) : QByteArray("keep me\n");
        if (file == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            writeFile(path, contents);
        const QString before = QDir::currentPath();
        if (relative)
            QVERIFY(QDir::setCurrent(QFileInfo(path).absolutePath()));
        const QStringList states = runUpdate(commands, key, relative ? QFileInfo(path).fileName() : path);
        // The old working directory is restored before any check, so a failing compare can't leave
        // it changed for later tests.
        QDir::setCurrent(before);
        // Each row is refused at its first step, so the device is never touched.
        QCOMPARE(states, (QStringList { QStringLiteral("5"), QStringLiteral("-1") }));
        QVERIFY(QFileInfo::exists(path));
        // A FIFO isn't read, since opening it to read would block with no writer.
        if (file != QLatin1String("fifo"))
            QCOMPARE(readFile(path), contents);
        QVERIFY(labState(lab).updateLog.isEmpty());
        QVERIFY(!labState(lab).bootLoader);
    }

    void secondUpdateWhileOneRunsIsDropped()
    {
        LabFixture lab;
        auto sleeper = std::make_shared<FakeSleeper>();
        QSemaphore release;
        // The first update is held at its 10000 ms wait until the semaphore is released, so the
        // second request comes while the first is still running.
        sleeper->onWait = [&](int ms) {
            if (ms == 10000)
                release.acquire();
        };
        PlainDeviceAccess access(LabFixture::libraryPath());
        DeviceCommands commands(access, sleeper);
        RecordedReply reply;
        commands.GetDevicesList({}, reply.fn());
        QSignalSpy events(&commands, &DeviceCommands::hostEvent);
        const QString file = lab.path(QStringLiteral("image.bin"));
        writeFile(file, makeFirmwareImage(sampleFirmwareData(100, 5)));
        commands.ExecuteUpdateFirmware(request(m_key, file), reply.fn());
        // The update counts as running as soon as the call returns.
        QVERIFY(commands.updatingFirmware());
        commands.ExecuteUpdateFirmware(request(m_key, file), reply.fn());
        release.release();
        QTRY_VERIFY(updateStates(events).contains(QStringLiteral("100")));
        QTRY_VERIFY(!commands.updatingFirmware());
        // The dropped request sends no state of its own, so "5" appears once.
        QCOMPARE(updateStates(events).count(QStringLiteral("5")), 1);
    }

    // Writes made elsewhere (profile switches on their own thread) stop when they see an update running; the
    // update starts only once the wait for them has returned.
    void anUpdateWaitsForOtherDeviceWrites()
    {
        LabFixture lab;
        PlainDeviceAccess access(LabFixture::libraryPath());
        DeviceCommands commands(access, std::make_shared<FakeSleeper>());
        RecordedReply reply;
        commands.GetDevicesList({}, reply.fn());
        // The callback records each wait as it happens.
        QStringList seen; // per wait: whether the update counted as running, and whether it had touched the device
        commands.setWaitForDeviceWrites([&] {
            seen << QStringLiteral("running %1, device untouched %2")
                        .arg(commands.updatingFirmware())
                        .arg(labState(lab).updateLog.isEmpty());
        });
        const QString file = lab.path(QStringLiteral("image.bin"));
        writeFile(file, makeFirmwareImage(sampleFirmwareData(100, 5)));
        QVERIFY(runUpdate(commands, m_key, file).contains(QStringLiteral("100")));
        // It is called exactly once, after the update counts as running and before the device is
        // touched.
        QCOMPARE(seen, QStringList { QStringLiteral("running 1, device untouched 1") });
    }

    void destroyingWaitsForTheRunningUpdate()
    {
        LabFixture lab;
        auto sleeper = std::make_shared<FakeSleeper>();
        QSemaphore release;
        // The semaphore holds the update thread at its 10000 ms wait; it is released before the
        // commands are destroyed, so an acquire that comes later still passes.
        sleeper->onWait = [&](int ms) {
            if (ms == 10000)
                release.acquire();
        };
        PlainDeviceAccess access(LabFixture::libraryPath());
        auto commands = std::make_unique<DeviceCommands>(access, sleeper);
        RecordedReply reply;
        commands->GetDevicesList({}, reply.fn());
        const QString file = lab.path(QStringLiteral("image.bin"));
        writeFile(file, makeFirmwareImage(sampleFirmwareData(100, 5)));
        commands->ExecuteUpdateFirmware(request(m_key, file), reply.fn());
        release.release();
        commands.reset(); // returns once the update thread has ended, without events being processed
        // The log already ends in "finish" once the reset has returned, so destruction waited for
        // the whole update.
        QCOMPARE(labState(lab).updateLog.last(), QStringLiteral("finish"));
    }

    // Choice order: an option wins over the environment variable, which wins over the default
    // passed in; a relative lab path is made absolute against the current directory.
    void choosesLibraryAndLab_data()
    {
        QTest::addColumn<QString>("libraryOption");
        QTest::addColumn<QString>("labOption");
        QTest::addColumn<QString>("environmentLibrary");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("labPath");
        QTest::newRow("defaults beside the executable") << ""
                                                        << ""
                                                        << ""
                                                        << "/app/libUsbInterface.so"
                                                        << "/app/lab/default-lab.json";
        QTest::newRow("environment") << ""
                                     << ""
                                     << "/x/libOther.so"
                                     << "/x/libOther.so"
                                     << "/app/lab/default-lab.json";
        QTest::newRow("options win") << "/y/lib.so"
                                     << "/l/lab.json"
                                     << "/x/libOther.so"
                                     << "/y/lib.so"
                                     << "/l/lab.json";
        QTest::newRow("relative lab is made absolute")
            << ""
            << "lab.json"
            << ""
            << "/app/libUsbInterface.so" << QDir::current().filePath(QStringLiteral("lab.json"));
    }

    void choosesLibraryAndLab()
    {
        QFETCH(QString, libraryOption);
        QFETCH(QString, labOption);
        QFETCH(QString, environmentLibrary);
        QFETCH(QString, library);
        QFETCH(QString, labPath);
        // Starts from an empty environment, so the test process's own environment can't change the
        // choice.
        QProcessEnvironment environment;
        if (!environmentLibrary.isEmpty())
            environment.insert(QStringLiteral("TESSAVINE_DEVICE_LIBRARY"), environmentLibrary);
        const DeviceLibraryChoice choice
            = chooseDeviceLibrary(libraryOption, labOption, environment, QStringLiteral("/app/libUsbInterface.so"),
                QStringLiteral("/app/lab/default-lab.json"));
        QCOMPARE(choice.libraryPath, library);
        QCOMPARE(choice.labPath, labPath);
    }
};

QTEST_GUILESS_MAIN(TestDeviceCommands)
#include "tst_device_commands.moc"
