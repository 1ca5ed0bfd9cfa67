// Settings that survive, through the console against a copy of the bundled lab: what the
// page commands wrote comes back after a wipe and a replug, and a corrupted write is caught.
#include "support/lab_copy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

using support::LabCopy;
using support::requestText;

namespace {

// The tests read each assignment back from the lab as the property of the same number, so
// TaskIndex "16" shows up as "property 16".
QString customButton(const QString& index, const QString& task)
{
    return requestText({ { "FuncName", "CustomButton" }, { "Version", "TSV-MOUSE-M100" }, { "Mode", "1" },
        { "TaskIndex", index }, { "Task", task }, { "TaskType", "MOUSE" }, { "PlayCount", "1" },
        { "PlayDelay", "50" }, { "PlayType", "1" }, { "PointTo", "" } });
}

// A line of "tessavine-lab show ID" after its first words.
QString shown(const LabCopy& lab, const QString& id, const QString& prefix)
{
    // The prefix must be followed by a space, so "property 1" does not match a line for "property
    // 16". The text after the prefix and the space is returned.
    for (const QString& line : lab.labTool({ "show", id }).split('\n'))
        if (line.startsWith(prefix + ' '))
            return line.mid(prefix.size() + 1);
    // An empty result stands for a line that is absent, and the tests rely on this after a wipe.
    return {};
}

// If the log is missing, the file cannot be opened and the function returns empty text.
QString appLog(const LabCopy& lab)
{
    QFile file(lab.path("app.log"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestKeeperConsole : public QObject {
    Q_OBJECT
private slots:
    // The test writes settings, wipes the device, then has a running client bring them back. It
    // checks that only the differing stretches are written.
    void settingsComeBackAfterWipeAndReplug()
    {
        LabCopy lab;
        QVERIFY(lab.isValid());
        // Button assignments are answered later, from the encoder: each console run waits for them at its end.
        const auto first = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }), customButton("16", "DPI+"),
            customButton("17", "DPI-"),
            requestText({ { "FuncName", "WriteDeviceSn" }, { "Version", "TSV-MOUSE-M100" }, { "Sn", "SN0042" } }) });
        // Replies are numbered from 1 in request order. Replies 2 to 4 are the two button
        // assignments and the serial.
        for (int n = 2; n <= 4; ++n)
            QCOMPARE(first.outcome(n), QStringLiteral("success"));
        const QString property16 = shown(lab, "mouse", "property 16");
        QVERIFY(!property16.isEmpty());
        const auto stored = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }),
            requestText({ { "FuncName", "GetDeviceStore" }, { "Version", "TSV-MOUSE-M100" } }) });
        // Reply 2 is the stored state as JSON. Its properties are keyed by decimal strings and
        // hold the same text the lab shows.
        const QJsonObject store = QJsonDocument::fromJson(stored.text(2).toUtf8()).object();
        QCOMPARE(store.value("serialNumber").toString(), QStringLiteral("SN0042"));
        QCOMPARE(store.value("properties").toObject().value("16").toString(), property16);

        // Unplugged, wiped to its factory state, and plugged in again while the client runs.
        lab.labTool({ "unplug", "mouse" });
        lab.labTool({ "wipe", "mouse" });
        // After the wipe, property 16 is absent and the serial is back at its factory value.
        QVERIFY(shown(lab, "mouse", "property 16").isEmpty());
        QCOMPARE(shown(lab, "mouse", "serial"), QStringLiteral("M100-000001"));
        const qint64 writesBefore = shown(lab, "mouse", "writes").toLongLong();

        // The process is started by hand rather than through lab.console, so the device can be
        // plugged in while the client is still running.
        QProcess console;
        const support::ConsoleOptions options = lab.consoleOptions();
        console.setProcessEnvironment(support::consoleEnvironment(options));
        console.start(support::binary("tessavine"), support::consoleArguments(options));
        console.write((requestText({ { "FuncName", "GetDevicesList" } }) + '\n').toUtf8());
        // The client has answered the device list before the plug happens, so the plug reaches it
        // as an arrival.
        QTRY_VERIFY_WITH_TIMEOUT(console.canReadLine(), 30000);
        lab.labTool({ "plug", "mouse" });
        // The serial is among the values re-applied, so it serves as the sign that the re-apply
        // has happened.
        QTRY_COMPARE_WITH_TIMEOUT(shown(lab, "mouse", "serial"), QStringLiteral("SN0042"), 30000);
        console.closeWriteChannel();
        QVERIFY(console.waitForFinished(60000));
        QList<QJsonArray> reapplied;
        // Lines that are not JSON give an empty object and are skipped.
        for (const QByteArray& line : console.readAllStandardOutput().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value("event").toString() == QLatin1String("DeviceReapplied"))
                reapplied.append(object.value("args").toArray());
        }
        // Exactly one re-apply is expected, with 3 stretches: properties 16 and 17 and the serial.
        QCOMPARE(reapplied, (QList<QJsonArray> { QJsonArray { "TSV-MOUSE-M100", 3 } }));

        QCOMPARE(shown(lab, "mouse", "property 16"), property16);
        // Exactly the three differing stretches were written, each once.
        QCOMPARE(shown(lab, "mouse", "writes").toLongLong() - writesBefore, 3);
        QVERIFY(appLog(lab).contains("verified"));
    }

    // The keeper's warnings reach the one log, not only standard error (which a client started from the menu loses).
    void keeperWarningsReachTheLog()
    {
        // The device's store file is cut off in the middle of its JSON.
        LabCopy lab;
        QVERIFY(lab.isValid());
        QVERIFY(QDir().mkpath(lab.path("devices")));
        QFile corrupt(lab.path("devices/TSV-MOUSE-M100@M100-000001.json"));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("{\"schema\":1,\"model\":");
        corrupt.close();
        const auto run = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }), customButton("16", "DPI+") });
        QCOMPARE(run.outcome(2), QStringLiteral("success"));
        // The broken file is moved aside with a .bad suffix, and the button change still succeeds
        // against a new store.
        QVERIFY(QFile::exists(lab.path("devices/TSV-MOUSE-M100@M100-000001.json.bad")));
        QVERIFY2(appLog(lab).contains("moved aside to .bad"), qPrintable(appLog(lab)));
    }

    // Two consoles on one application folder save profiles at once: every save they acknowledged is on disk.
    void twoConsolesLoseNoSave()
    {
        // The names run from a-1 to a-30 and from b-1 to b-30, all distinct. Sixty acknowledged
        // saves and sixty listed profiles therefore mean no save replaced another.
        LabCopy lab;
        QVERIFY(lab.isValid());
        const support::ConsoleOptions options = lab.consoleOptions();
        // Both consoles share the same options and so the same application folder.
        QProcess consoles[2];
        for (int c = 0; c < 2; ++c) {
            consoles[c].setProcessEnvironment(support::consoleEnvironment(options));
            consoles[c].start(support::binary("tessavine"), support::consoleArguments(options));
            QVERIFY(consoles[c].waitForStarted());
        }
        // Interleaved lines, so that both are saving while the other one is.
        for (int i = 1; i <= 30; ++i) {
            for (int c = 0; c < 2; ++c) {
                const QString name = QStringLiteral("%1-%2").arg(c ? "b" : "a").arg(i);
                consoles[c].write(
                    (requestText({ { "FuncName", "SaveProfile" }, { "Version", "TSV-MOUSE-M100" }, { "Name", name } })
                        + '\n')
                        .toUtf8());
            }
        }
        int successes = 0;
        for (QProcess& console : consoles) {
            console.closeWriteChannel();
            QVERIFY(console.waitForFinished(120000));
            QCOMPARE(console.exitCode(), 0);
            const QList<QByteArray> lines = console.readAllStandardOutput().split('\n');
            // Each comparison adds 0 or 1, counting only the lines that report a successful save.
            for (const QByteArray& line : lines)
                successes += QJsonDocument::fromJson(line).object().value("text").toString() == "SaveProfile success";
        }
        QCOMPARE(successes, 60);
        const auto listed
            = lab.console({ requestText({ { "FuncName", "ListProfiles" }, { "Version", "TSV-MOUSE-M100" } }) });
        QCOMPARE(QJsonDocument::fromJson(listed.text(1).toUtf8()).array().size(), 60);
    }

    // Reply indices below follow each console run's request order.
    void backupDryRunRestore()
    {
        LabCopy lab;
        const QString mouse = QStringLiteral("TSV-MOUSE-M100");
        const auto restore = [&](const QString& file, bool dryRun) {
            return requestText({ { "FuncName", "RestoreDevice" }, { "Version", mouse }, { "FilePath", file },
                { "DryRun", dryRun } });
        };
        // Button assignments are answered later, from the encoder: each change gets its own console run.
        lab.console({ requestText({ { "FuncName", "GetDevicesList" } }), customButton("11", "DPI+") });
        // The backup of another model, old.backup, is used below as a backup that cannot apply to
        // this mouse.
        const auto backup = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }),
            requestText({ { "FuncName", "BackupDevice" }, { "Version", mouse }, { "FilePath", "mouse.backup" } }),
            requestText({ { "FuncName", "BackupDevice" }, { "Version", "TSV-MOUSE-M050" }, { "FilePath", "old.backup" } }),
            requestText({ { "FuncName", "BackupDevice" }, { "Version", mouse }, { "FilePath", "../escape.backup" } }) });
        QCOMPARE(backup.text(2), QStringLiteral("BackupDevice success"));
        // The path with ".." is refused, and no file appears outside the backups folder.
        QCOMPARE(backup.outcome(4), QStringLiteral("failure"));
        QVERIFY(QFile::exists(lab.path("backups/mouse.backup")));
        QVERIFY(!QFile::exists(lab.path("escape.backup")));
        // The first 1024 bytes are kept so the test can show that the restore brings memory back
        // exactly.
        const QString memoryBefore = lab.labTool({ "memory", "mouse", "0", "1024" });

        // The device changes behind the client's back and through it.
        lab.labTool({ "poke", "mouse", "200", "FF,EE" });
        // Together with the FF,EE poke above and the button change below, this makes three
        // differences from the backup.
        lab.labTool({ "poke", "mouse", "300", "7" });
        lab.console({ requestText({ { "FuncName", "GetDevicesList" } }), customButton("11", "DPI-") });
        // The requests are: list, list, a dry run of the backup, a dry run of the other model's
        // backup, the real restore, and a last dry run.
        const auto changed = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }),
            requestText({ { "FuncName", "GetDevicesList" } }), restore("mouse.backup", true),
            restore("old.backup", true), restore("mouse.backup", false), restore("mouse.backup", true) });
        const QJsonArray differences = QJsonDocument::fromJson(changed.text(3).toUtf8()).array();
        // The three differences are the two-byte stretch, the single byte and button property 11,
        // in that order.
        QCOMPARE(differences.size(), 3);
        QCOMPARE(differences.at(0).toObject(),
            (QJsonObject { { "region", "memory" }, { "offset", "200" }, { "old", "ffee" }, { "new", "0401" },
                { "what", "memory 0x200 to 0x201" } }));
        QCOMPARE(differences.at(1).toObject().value("what").toString(), QStringLiteral("memory byte 0x300"));
        QCOMPARE(differences.at(1).toObject().value("old").toString(), QStringLiteral("07"));
        QCOMPARE(differences.at(2).toObject().value("what").toString(),
            QString::fromUtf8("button 左键 of mode 1 (property 11)"));
        QVERIFY2(changed.text(4).contains("the backup is of a TSV-MOUSE-M050, not of a TSV-MOUSE-M100"),
            qPrintable(changed.text(4)));
        QCOMPARE(changed.text(5), QStringLiteral("RestoreDevice success: 3 stretches written"));
        // After the real restore, the dry run finds nothing left to change.
        QCOMPARE(changed.text(6), QStringLiteral("[]"));
        QCOMPARE(lab.labTool({ "memory", "mouse", "0", "1024" }), memoryBefore);
    }

    void aCorruptedWriteIsCaught()
    {
        LabCopy lab;
        // The lab spoils the next write to the mouse, so the client's check after writing must
        // catch it.
        lab.labTool({ "corrupt-next-write", "mouse" });
        const auto run = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }), customButton("16", "DPI+") });
        QCOMPARE(run.text(2), QStringLiteral("writeDevices success!"));
        // The property holds the intended value after the retry.
        QCOMPARE(shown(lab, "mouse", "property 16"), QStringLiteral("01,00,00,00,00,00,00,00,00,00,00,01,21,00,00"));
        QVERIFY2(appLog(lab).contains("verified after one retry (verified 0, retried 1, failed 0, not verified 0)"),
            qPrintable(appLog(lab)));
    }

    // Two button settings are saved as "Desk", then changed. A second run then saves "Game",
    // switches profiles, and renames, deletes and lists them.
    void profilesSwitchWritingOnlyWhatDiffers()
    {
        LabCopy lab;
        const QString list = requestText({ { "FuncName", "GetDevicesList" } });
        const auto profile = [](const QString& command, const QString& name, const QString& newName = {}) {
            QJsonObject request { { "FuncName", command }, { "Version", "TSV-MOUSE-M100" }, { "Name", name } };
            if (!newName.isEmpty())
                request.insert("NewName", newName);
            return requestText(request);
        };
        // Button assignments are answered later, from the encoder: each change gets its own console run.
        lab.console({ list, customButton("16", "DPI+") });
        lab.console({ list, customButton("17", "DPI+") });
        // This console run has replies in order: 1 list, 2 save Game, 3 and 4 activate Desk twice,
        // 5 list, 6 rename, 7 delete, 8 list, 9 activate Play.
        QCOMPARE(lab.console({ list, profile("SaveProfile", "Desk") }).text(2), QStringLiteral("SaveProfile success"));
        const QString desk16 = shown(lab, "mouse", "property 16");
        const QString desk17 = shown(lab, "mouse", "property 17");
        lab.console({ list, customButton("16", "DPI-") });
        lab.console({ list, customButton("17", "DPI-") });
        QVERIFY(shown(lab, "mouse", "property 16") != desk16);

        const qint64 before = shown(lab, "mouse", "writes").toLongLong();
        const auto run = lab.console({ list, profile("SaveProfile", "Game"), profile("ActivateProfile", "Desk"),
            profile("ActivateProfile", "Desk"), profile("ListProfiles", {}), profile("RenameProfile", "Game", "Play"),
            profile("DeleteProfile", "Play"), profile("ListProfiles", {}), profile("ActivateProfile", "Play") });
        QCOMPARE(run.text(2), QStringLiteral("SaveProfile success"));
        // Only properties 16 and 17 differ between Desk and the current state, giving 2 stretches.
        // The repeated activation finds nothing to write.
        QCOMPARE(run.text(3), QStringLiteral("ActivateProfile success: 2 stretches written"));
        QCOMPARE(run.text(4), QStringLiteral("ActivateProfile success: 0 stretches written"));
        // The expected listing has "Desk" first and marks only the active profile true.
        QCOMPARE(run.text(5), QStringLiteral("[{\"active\":true,\"name\":\"Desk\"},{\"active\":false,\"name\":\"Game\"}]"));
        QCOMPARE(run.text(6), QStringLiteral("RenameProfile success"));
        QCOMPARE(run.text(7), QStringLiteral("DeleteProfile success"));
        QCOMPARE(run.text(8), QStringLiteral("[{\"active\":true,\"name\":\"Desk\"}]"));
        // Play was renamed from Game and then deleted, so activating it fails.
        QCOMPARE(run.outcome(9), QStringLiteral("failure"));
        QCOMPARE(run.text(9), QStringLiteral("ActivateProfile failed: no profile Play"));
        // Exactly the two buttons that differ were written, once each, and they hold the profile's values.
        QCOMPARE(shown(lab, "mouse", "writes").toLongLong() - before, 2);
        QCOMPARE(shown(lab, "mouse", "property 16"), desk16);
        QCOMPARE(shown(lab, "mouse", "property 17"), desk17);
        QList<QJsonArray> reapplied;
        for (const QJsonObject& event : run.eventsNamed("DeviceReapplied"))
            reapplied.append(event.value("args").toArray());
        // A single re-apply event with 2 is expected. The repeated activation, which wrote
        // nothing, brings no second one.
        QCOMPARE(reapplied, (QList<QJsonArray> { QJsonArray { "TSV-MOUSE-M100", 2 } }));
        // Saving made "Game" the active profile, activating "Desk" (once: the repeat changed nothing).
        QList<QJsonArray> activated;
        for (const QJsonObject& event : run.eventsNamed("ProfileActivated"))
            activated.append(event.value("args").toArray());
        QCOMPARE(activated,
            (QList<QJsonArray> { QJsonArray { "TSV-MOUSE-M100", "Game" }, QJsonArray { "TSV-MOUSE-M100", "Desk" } }));
    }

    // A rule with an empty program is the default. "a/b" is refused as not a program's file name,
    // and the refused set leaves the earlier rules in place.
    void profileRulesThroughTheConsole()
    {
        LabCopy lab;
        const QJsonArray rules { QJsonObject { { "program", "supergame" }, { "Version", "TSV-MOUSE-M100" }, { "profile", "Game" } },
            QJsonObject { { "program", "" }, { "Version", "TSV-MOUSE-M100" }, { "profile", "Desk" } } };
        const auto run = lab.console({ requestText({ { "FuncName", "GetProfileRules" } }),
            requestText({ { "FuncName", "SetProfileRules" }, { "Rules", rules } }),
            requestText({ { "FuncName", "GetProfileRules" } }),
            requestText({ { "FuncName", "SetProfileRules" },
                { "Rules", QJsonArray { QJsonObject { { "program", "a/b" }, { "Version", "V" }, { "profile", "P" } } } } }),
            requestText({ { "FuncName", "GetProfileRules" } }) });
        QCOMPARE(run.text(1), QStringLiteral("[]"));
        QCOMPARE(run.text(2), QStringLiteral("SetProfileRules success"));
        QCOMPARE(QJsonDocument::fromJson(run.text(3).toUtf8()).array(), rules);
        QCOMPARE(run.outcome(4), QStringLiteral("failure"));
        QCOMPARE(run.text(4), QStringLiteral("SetProfileRules failed: Rules[0].program: not a program's file name"));
        QCOMPARE(QJsonDocument::fromJson(run.text(5).toUtf8()).array(), rules);
        QVERIFY(QFile::exists(lab.path("devices/profiles/rules.json")));
    }

    // The console's active window is the lab's: "tessavine-lab focus" brings a program to the front and the
    // rules switch the mouse, each switch told by "ProfileActivated" once the device holds the profile.
    void profilesFollowTheProgramTheLabBringsToTheFront()
    {
        LabCopy lab;
        const QString list = requestText({ { "FuncName", "GetDevicesList" } });
        const auto save = [](const QString& name) {
            return requestText({ { "FuncName", "SaveProfile" }, { "Version", "TSV-MOUSE-M100" }, { "Name", name } });
        };
        // Button assignments are answered later, from the encoder: each change gets its own console run.
        lab.console({ list, customButton("16", "DPI+") });
        // Desk holds property 16 at DPI+, and Game below holds it at DPI-. The two profiles differ
        // only in that property.
        QCOMPARE(lab.console({ list, save("Desk") }).text(2), QStringLiteral("SaveProfile success"));
        const QString desk = shown(lab, "mouse", "property 16");
        lab.console({ list, customButton("16", "DPI-") });
        QCOMPARE(lab.console({ list, save("Game") }).text(2), QStringLiteral("SaveProfile success"));
        const QString game = shown(lab, "mouse", "property 16");
        QVERIFY(game != desk);
        // The lab tool sets which program is in front, and an empty name leaves no window in
        // front.
        const auto focus = [&lab](const QString& program) {
            const support::ToolRun run = support::runTool(support::binary("tessavine-lab"),
                { "--lab", lab.lab(), "focus", program });
            QVERIFY2(run.exitCode == 0, run.err.constData());
        };
        // The editor is put in front before the console starts, so the first rule match is the
        // default.
        focus("editor");

        const qint64 writesBefore = shown(lab, "mouse", "writes").toLongLong();
        // The console is started directly and kept running, so the focus changes reach it while it
        // is alive.
        const auto console = support::startConsole(lab.consoleOptions());
        QVERIFY(console);
        const QJsonArray rules { QJsonObject { { "program", "supergame" }, { "Version", "TSV-MOUSE-M100" }, { "profile", "Game" } },
            QJsonObject { { "program", "" }, { "Version", "TSV-MOUSE-M100" }, { "profile", "Desk" } } };
        console->write((list + '\n' + requestText({ { "FuncName", "SetProfileRules" }, { "Rules", rules } }) + '\n').toUtf8());
        QByteArray output;
        // Each switch's event is awaited in what the console printed since the program changed.
        const auto switchedTo = [&](const QString& profile) {
            // Each wait collects only the output printed since the last switch, and everything
            // collected is added to output. Failure messages therefore show everything printed so
            // far.
            QByteArray since;
            const bool seen = support::waitForOutput(*console, since,
                "{\"event\":\"ProfileActivated\",\"args\":[\"TSV-MOUSE-M100\",\"" + profile.toUtf8() + "\"]}", 30000);
            output += since;
            return seen;
        };
        // The rules apply at once: the editor in front takes the default.
        QVERIFY2(switchedTo("Desk"), output.constData());
        QCOMPARE(shown(lab, "mouse", "property 16"), desk);
        focus("supergame");
        QVERIFY2(switchedTo("Game"), output.constData());
        QCOMPARE(shown(lab, "mouse", "property 16"), game);
        // No window in front takes the default too.
        focus("");
        QVERIFY2(switchedTo("Desk"), output.constData());
        QCOMPARE(shown(lab, "mouse", "property 16"), desk);
        focus("supergame");
        QVERIFY2(switchedTo("Game"), output.constData());
        // Closing input lets the console finish. Its remaining output is then added, so the counts
        // below see every line.
        console->closeWriteChannel();
        QVERIFY(console->waitForFinished(60000));
        output += console->readAllStandardOutput();

        QList<QJsonArray> activated, reapplied;
        for (const QByteArray& line : output.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value("event") == QLatin1String("ProfileActivated"))
                activated.append(object.value("args").toArray());
            if (object.value("event") == QLatin1String("DeviceReapplied"))
                reapplied.append(object.value("args").toArray());
        }
        const QString mouse = QStringLiteral("TSV-MOUSE-M100");
        QCOMPARE(activated,
            (QList<QJsonArray> { { mouse, "Desk" }, { mouse, "Game" }, { mouse, "Desk" }, { mouse, "Game" } }));
        // Each switch changes only property 16, so each of the four re-applies writes one stretch,
        // four writes in all.
        QCOMPARE(reapplied, (QList<QJsonArray> { { mouse, 1 }, { mouse, 1 }, { mouse, 1 }, { mouse, 1 } }));
        QCOMPARE(shown(lab, "mouse", "writes").toLongLong() - writesBefore, 4);
    }
};

QTEST_GUILESS_MAIN(TestKeeperConsole)
#include "tst_keeper_console.moc"
