// The doctor's checks: one row per missing piece against a fake machine, the page command,
// and the real probe on a sysfs tree of our own.
#include "browser/themepack/theme_pack_writer.h"
#include "doctor/diagnostics_commands.h"
#include "doctor/doctor.h"
#include "doctor/doctor_files.h"
#include "platform/fake/fake_system_probe.h"
#include "platform/linux/linux_system_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Status = Diagnosis::Status;
using Change = std::function<void(FakeSystemProbe&)>;

// Every node gets product 0x0033, so rows vary only the path, vendor and access.
SystemProbe::HidNode node(const char* path, quint16 vendor, bool accessible)
{
    return SystemProbe::HidNode { QString::fromLatin1(path), vendor, 0x0033, accessible };
}

// Returns the first finding with that name, or nullptr. The pointer is only valid while the vector
// it points into lives.
const Diagnosis* find(const QVector<Diagnosis>& findings, const QString& name)
{
    for (const Diagnosis& finding : findings) {
        if (finding.name == name)
            return &finding;
    }
    return nullptr;
}

// Creates missing parent folders first. Returns true only when every byte was written.
bool write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Both types are QTest data columns below, so QFETCH needs them registered.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Diagnosis::Status)

class TestDoctor : public QObject {
    Q_OBJECT
private slots:
    // A default FakeSystemProbe stands for a working machine, and every one of the seven checks
    // must then be Ok.
    void everythingWorks()
    {
        FakeSystemProbe probe;
        const QVector<Diagnosis> findings = diagnose(probe, QStringLiteral("/lib/libUsbInterface.so"));
        QCOMPARE(findings.size(), 7);
        for (const Diagnosis& finding : findings)
            QVERIFY2(finding.status == Status::Ok, qPrintable(finding.name + QStringLiteral(": ") + finding.text));
        QVERIFY(!blocksUse(findings));
        // The probe records the library paths it was asked about, so this checks that diagnose
        // passes the given path on.
        QCOMPARE(probe.libraryPaths, QStringList { QStringLiteral("/lib/libUsbInterface.so") });
        // The report has one line per finding, each ending in a newline, and it starts with the
        // devices check.
        QCOMPARE(formatReport(findings).count(QLatin1Char('\n')), 7);
        QVERIFY(formatReport(findings).startsWith(QLatin1String("[ok] devices: ")));
    }

    // Each row takes one piece away from a working machine.
    void eachMissingPiece_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("check");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("says"); // part of the finding's text

        // Only vendor 258A nodes count. The other vendor's unreadable node does not make a
        // problem.
        QTest::newRow("device readable") << Change([](FakeSystemProbe& p) {
            p.nodes = { node("/dev/hidraw0", 0x258A, true), node("/dev/hidraw1", 0x046D, false) };
        }) << "devices" << Status::Ok << "1 device node(s) of vendor 258A";
        // With the rule list cleared, the text names both the node that cannot be opened and the
        // rule file that is missing.
        QTest::newRow("device not readable, no udev rule") << Change([](FakeSystemProbe& p) {
            p.nodes = { node("/dev/hidraw2", 0x258A, false) };
            p.rules.clear();
        }) << "devices" << Status::Problem << "/dev/hidraw2 (258A:0033) cannot be opened by this user and the udev "
                                              "rule 70-tessavine.rules is not installed";
        // The rules keep the fake's default, where the rule is installed, so the advice changes to
        // replugging the device.
        QTest::newRow("device not readable, rule not applied") << Change([](FakeSystemProbe& p) {
            p.nodes = { node("/dev/hidraw2", 0x258A, false) };
        }) << "devices" << Status::Problem << "although the udev rule /usr/lib/udev/rules.d/70-tessavine.rules is "
                                              "installed: unplug and replug";
        // An unreadable node of another vendor, even with no rule installed, is still Ok.
        QTest::newRow("another vendor's node is none of ours") << Change([](FakeSystemProbe& p) {
            p.nodes = { node("/dev/hidraw0", 0x046D, false) };
            p.rules.clear();
        }) << "devices" << Status::Ok << "no device of vendor 258A";
        // The uinput rows give Warnings, not Problems, so they do not block use.
        QTest::newRow("no uinput") << Change([](FakeSystemProbe& p) { p.uinputAccess = SystemProbe::Access::Missing; })
                                   << "virtual input" << Status::Warning << "modprobe uinput";
        QTest::newRow("uinput not writable")
            << Change([](FakeSystemProbe& p) { p.uinputAccess = SystemProbe::Access::Denied; }) << "virtual input"
            << Status::Warning << "fall back to X11";
        // An empty screen means no display at all.
        QTest::newRow("no display") << Change([](FakeSystemProbe& p) { p.screen = {}; }) << "display"
                                    << Status::Problem << "no display (DISPLAY is not set)";
        QTest::newRow("Wayland without X11") << Change([](FakeSystemProbe& p) {
            p.screen = { QString(), false, true };
        }) << "display" << Status::Problem << "Wayland session without X11 access";
        // The same screen as the row above, checked for another part of the same text.
        QTest::newRow("Wayland without X11 switches no profiles") << Change([](FakeSystemProbe& p) {
            p.screen = { QString(), false, true };
        }) << "display" << Status::Problem << "switching profiles by the application in front needs an X11 session";
        QTest::newRow("XWayland") << Change([](FakeSystemProbe& p) {
            p.screen = { QStringLiteral(":0"), true, true };
        }) << "display" << Status::Warning << "only for X11 (XWayland) applications";
        QTest::newRow("X server gone") << Change([](FakeSystemProbe& p) {
            p.screen = { QStringLiteral(":5"), false, false };
        }) << "display" << Status::Problem << "the X11 display :5 cannot be opened";
        QTest::newRow("no tray") << Change([](FakeSystemProbe& p) { p.tray = false; }) << "tray" << Status::Warning
                                 << "no system tray host";
        QTest::newRow("no sound") << Change([](FakeSystemProbe& p) { p.sound = false; }) << "sound"
                                  << Status::Warning << "no sound server";
        QTest::newRow("no notifications") << Change([](FakeSystemProbe& p) { p.notifications = false; })
                                          << "notifications" << Status::Warning << "no notification service";
        // The probe's library problem is placed between the library path and the advice to
        // reinstall.
        QTest::newRow("device library missing")
            << Change([](FakeSystemProbe& p) { p.libraryProblem = QStringLiteral("no such file"); }) << "device library"
            << Status::Problem << "/lib/libUsbInterface.so: no such file: reinstall tessavine";
    }
    void eachMissingPiece()
    {
        QFETCH(Change, change);
        QFETCH(QString, check);
        QFETCH(Status, status);
        QFETCH(QString, says);
        FakeSystemProbe probe;
        // Only this one change is applied to an otherwise working fake machine.
        change(probe);
        const QVector<Diagnosis> findings = diagnose(probe, QStringLiteral("/lib/libUsbInterface.so"));
        const Diagnosis* finding = find(findings, check);
        QVERIFY(finding);
        QCOMPARE(finding->status, status);
        QVERIFY2(finding->text.contains(says), qPrintable(finding->text));
        // A finding's text must stay on one line, so the report keeps one line per finding.
        QVERIFY(!finding->text.contains(QLatin1Char('\n')));
        // Only the changed check moves; a Problem, and only a Problem, blocks use.
        for (const Diagnosis& other : findings) {
            if (other.name != check)
                QVERIFY2(other.status == Status::Ok, qPrintable(other.name));
        }
        // Warnings must not block use; only a Problem does.
        QCOMPARE(blocksUse(findings), status == Status::Problem);
    }

    // The client's own files: a folder it cannot write and a page pack that is missing or broken are Problems,
    // said by the doctor rather than found out later (a setting that is not kept, "page load failed").
    void foldersAndPages_data()
    {
        QTest::addColumn<QString>("folder"); // "fine", "a file", "proc"
        QTest::addColumn<QString>("pack"); // "fine", "missing", "garbage"
        QTest::addColumn<Status>("folderStatus");
        QTest::addColumn<Status>("packStatus");
        QTest::newRow("all well") << "fine"
                                  << "fine" << Status::Ok << Status::Ok;
        QTest::newRow("folder is a file") << "a file"
                                          << "fine" << Status::Problem << Status::Ok;
        QTest::newRow("folder no one may write") << "proc"
                                                 << "fine" << Status::Problem << Status::Ok;
        QTest::newRow("pages missing") << "fine"
                                       << "missing" << Status::Ok << Status::Problem;
        QTest::newRow("pages broken") << "fine"
                                      << "garbage" << Status::Ok << Status::Problem;
    }

    void foldersAndPages()
    {
        QFETCH(QString, folder);
        QFETCH(QString, pack);
        QFETCH(Status, folderStatus);
        QFETCH(Status, packStatus);
        QTemporaryDir dir;
        // The folder path ends in '/'. In the "fine" case it is also checked for leftovers at the
        // end.
        QString appFolder = dir.filePath(QStringLiteral("app/"));
        if (folder == QLatin1String("a file")) {
            QVERIFY(write(dir.filePath(QStringLiteral("file")), "x"));
            // A regular file stands where the folder should be.
            appFolder = dir.filePath(QStringLiteral("file"));
        } else if (folder == QLatin1String("proc")) {
            // An existing folder in which new files cannot be made.
            appFolder = QStringLiteral("/proc/self/");
        }
        const QString packPath = dir.filePath(QStringLiteral("theme.pak"));
        if (pack == QLatin1String("fine")) {
            // A valid pack holding one page. The writer returns an optional, which is empty on
            // failure.
            const auto bytes = writeThemePack(
                { ThemePackFile { QStringLiteral("theme/main/client.html"), QByteArray("<html/>") } }, {});
            QVERIFY(bytes);
            QVERIFY(write(packPath, *bytes));
        } else if (pack == QLatin1String("garbage")) {
            // Ten bytes that are not a pack. In the "missing" case no file is written at all.
            QVERIFY(write(packPath, QByteArray(10, 'x')));
        }
        const QVector<Diagnosis> findings = diagnoseFiles(appFolder, packPath);
        const Diagnosis* folderFinding = find(findings, QStringLiteral("application folder"));
        const Diagnosis* packFinding = find(findings, QStringLiteral("pages"));
        QVERIFY(folderFinding && packFinding);
        QVERIFY2(folderFinding->status == folderStatus, qPrintable(folderFinding->text));
        QVERIFY2(packFinding->status == packStatus, qPrintable(packFinding->text));
        // Here every finding that is not Ok is a Problem, so use is blocked whenever either check
        // failed.
        QCOMPARE(blocksUse(findings), folderStatus != Status::Ok || packStatus != Status::Ok);
        // Nothing is left behind by the check.
        if (folder == QLatin1String("fine"))
            QVERIFY(QDir(appFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void windowProgram_data()
    {
        QTest::addColumn<QString>("program"); // "runs", "missing", "not executable", "a folder"
        QTest::addColumn<QString>("says");
        QTest::newRow("runs") << "runs"
                              << "shows the pages";
        QTest::newRow("missing") << "missing"
                                 << "is missing";
        QTest::newRow("not executable") << "not executable"
                                        << "cannot be run";
        QTest::newRow("a folder") << "a folder"
                                  << "cannot be run";
    }

    void windowProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tessavine-window"));
        // A folder at the program's path, which exists but cannot be run.
        if (program == QLatin1String("a folder"))
            QVERIFY(QDir().mkpath(path));
        else if (program != QLatin1String("missing"))
            QVERIFY(write(path, "#!/bin/sh\n"));
        if (program == QLatin1String("runs"))
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Diagnosis finding = diagnoseWindowProgram(path);
        QCOMPARE(finding.name, QStringLiteral("window"));
        QVERIFY2(finding.text.contains(says), qPrintable(finding.text));
        QCOMPARE(finding.status == Status::Ok, program == QLatin1String("runs"));
        // Every case other than "runs" must block use, so a missing or unrunnable window program
        // is a Problem.
        QCOMPARE(blocksUse({ finding }), program != QLatin1String("runs"));
    }

    void pageCommandRepliesTheSameChecks()
    {
        FakeSystemProbe probe;
        // A missing tray gives a Warning and a library problem gives a Problem, so the reply's
        // "Ok" must be false.
        probe.tray = false;
        probe.libraryProblem = QStringLiteral("no such file");
        DiagnosticsCommands commands(probe, QStringLiteral("/x/lib.so"));
        CommandDispatcher dispatcher;
        commands.registerWith(dispatcher);
        QVERIFY(dispatcher.hasHandler(QStringLiteral("GetDiagnostics")));
        bool answered = false;
        // The callback is checked through answered after this call returns, so the command must
        // reply before returning.
        commands.GetDiagnostics({}, [&](bool success, const QString& text) {
            answered = true;
            QVERIFY(success);
            const QJsonObject report = QJsonDocument::fromJson(text.toUtf8()).object();
            QCOMPARE(report.value(QStringLiteral("Ok")).toBool(), false);
            const QJsonArray checks = report.value(QStringLiteral("Checks")).toArray();
            QCOMPARE(checks.size(), 7);
            // The checks keep diagnose's order: the tray check is at index 3 and the device
            // library check at index 6.
            const QJsonObject tray = checks.at(3).toObject();
            QCOMPARE(tray.value(QStringLiteral("Name")).toString(), QStringLiteral("tray"));
            // Statuses are written as lower-case words.
            QCOMPARE(tray.value(QStringLiteral("Status")).toString(), QStringLiteral("warning"));
            QCOMPARE(checks.at(6).toObject().value(QStringLiteral("Status")).toString(), QStringLiteral("problem"));
        });
        QVERIFY(answered);
    }

    // The real probe reads vendor and product from sysfs and finds the rule in any rule folder.
    void realProbeOnATreeOfOurOwn()
    {
        // The real probe is pointed at folders inside a temporary tree, so no real device or rule
        // is read.
        QTemporaryDir root;
        LinuxSystemProbe::Folders folders;
        folders.sysClassHidraw = root.filePath(QStringLiteral("sys"));
        folders.dev = root.filePath(QStringLiteral("dev"));
        folders.udevRules = QStringList { root.filePath(QStringLiteral("etc")), root.filePath(QStringLiteral("lib")) };
        // HID_ID holds the bus, vendor and product in hex. 0000258A gives vendor 0x258A and
        // 00000033 gives product 0x0033, as the checks below expect.
        QVERIFY(write(folders.sysClassHidraw + QStringLiteral("/hidraw0/device/uevent"),
            "DRIVER=hid-generic\nHID_ID=0003:0000258A:00000033\nHID_NAME=mouse\n"));
        // This node's uevent has no HID_ID line, so it is not listed, which leaves one node.
        QVERIFY(write(folders.sysClassHidraw + QStringLiteral("/hidraw1/device/uevent"), "DRIVER=x\n"));
        // An empty regular file stands for the device node. Since it can be opened, the node
        // counts as accessible.
        QVERIFY(write(folders.dev + QStringLiteral("/hidraw0"), ""));
        // The rule is only in the second rule folder, and it is still found by its full path.
        QVERIFY(write(folders.udevRules.at(1) + QStringLiteral("/70-tessavine.rules"), "\n"));
        const LinuxSystemProbe probe(folders);

        const QList<SystemProbe::HidNode> nodes = probe.hidrawNodes();
        QCOMPARE(nodes.size(), 1);
        QCOMPARE(nodes.first().node, folders.dev + QStringLiteral("/hidraw0"));
        QCOMPARE(nodes.first().vendorId, quint16(0x258A));
        QCOMPARE(nodes.first().productId, quint16(0x0033));
        QVERIFY(nodes.first().accessible);
        QCOMPARE(probe.udevRules(), QStringList { folders.udevRules.at(1) + QStringLiteral("/70-tessavine.rules") });
        // The tree holds no uinput, and the probe reports it as Missing.
        QCOMPARE(probe.uinput(), SystemProbe::Access::Missing);
        // A missing library is reported as "no such file", while a file that is not a library
        // gives some other non-empty problem.
        QCOMPARE(probe.deviceLibraryProblem(root.filePath(QStringLiteral("none.so"))), QStringLiteral("no such file"));
        const QString notALibrary = root.filePath(QStringLiteral("bad.so"));
        QVERIFY(write(notALibrary, "not a library"));
        QVERIFY(!probe.deviceLibraryProblem(notALibrary).isEmpty());
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDoctor)
#include "tst_doctor.moc"
