// The crash reporter's reading of the stack walker's output, and what the
// crash handler refuses, without crashing anything.
#include "app/crash/crash_handler.h"
#include "app/crash/reporter_tools.h"
#include "app/crash/stackwalk_report.h"
#include "engine/log.h"

#include <QtTest>

namespace {

// Stack walker output in its pipe-separated form: header lines for system, processor, crash and
// modules, then a blank line, then frames as thread|frame|module|function|file|line|offset. Thread
// 1 crashed, so thread 0's poll frame must not reach the summary.
const char* const kWalk = "OS|Linux|0.0.0 Linux 6.1.0 #1 SMP x86_64\n"
                          "CPU|amd64|family 6 model 85 stepping 7|2\n"
                          "GPU|||\n"
                          "Crash|SIGSEGV /SEGV_MAPERR|0x0|1\n"
                          "Module|tessavine||tessavine|ABCDEF0|0x55d0|0x56d0|1\n"
                          "\n"
                          "0|0|libc.so.6|poll|||0x10\n"
                          "1|0|tessavine|crashForTest()|/src/app/crash/crash_handler.cpp|151|0x0\n"
                          "1|1|tessavine|main|/src/app/main.cpp|90|0x12\n"
                          "1|2|libc.so.6||||0x2a1ca\n";

} // namespace

class TestCrashReport : public QObject {
    Q_OBJECT
private slots:
    void parsesTheCrashingThread()
    {
        const crash::Summary summary = crash::parseStackwalk(QString::fromLatin1(kWalk));
        QVERIFY(summary.valid);
        // The reason and address come from the Crash line, and the crashing thread from its last
        // field.
        QCOMPARE(summary.reason, QStringLiteral("SIGSEGV /SEGV_MAPERR"));
        QCOMPARE(summary.address, QStringLiteral("0x0"));
        QCOMPARE(summary.crashingThread, 1);
        QCOMPARE(summary.cpu, QStringLiteral("amd64"));
        // Only the crashing thread's frames are kept: three, with thread 0's frame left out.
        QCOMPARE(summary.frames.size(), 3);
        QCOMPARE(summary.frames[0].function, QStringLiteral("crashForTest()"));
        QCOMPARE(summary.frames[0].line, 151);
        // A frame with an empty function column is kept, with an empty function.
        QCOMPARE(summary.frames[2].function, QString());
    }

    void formatsTheReport()
    {
        const crash::Summary summary = crash::parseStackwalk(QString::fromLatin1(kWalk));
        // With 2 as the last argument, the expected text lists only frames #0 and #1; the unnamed
        // third frame is absent.
        const QString report
            = crash::formatReport(summary, QStringLiteral("/d/x.dmp"), QStringLiteral("tessavine 1"), 2);
        // System joins the OS name and version fields and adds the processor in brackets. Signal
        // joins the crash reason and address with "at".
        QCOMPARE(report,
            QStringLiteral("tessavine crash report\n"
                           "Dump: /d/x.dmp\n"
                           "Versions: tessavine 1\n"
                           "Signal: SIGSEGV /SEGV_MAPERR at 0x0\n"
                           "System: Linux 0.0.0 Linux 6.1.0 #1 SMP x86_64 (amd64)\n"
                           "Crashing thread 1, top frames:\n"
                           "  #0 crashForTest() (/src/app/crash/crash_handler.cpp:151) in tessavine\n"
                           "  #1 main (/src/app/main.cpp:90) in tessavine\n"));
    }

    void unreadableDump()
    {
        // Lines that are not stack walker records leave the summary invalid. formatReport, called
        // here without a frame count, must still say the dump could not be read.
        const crash::Summary summary = crash::parseStackwalk(QStringLiteral("garbage\n|||\n"));
        QVERIFY(!summary.valid);
        QVERIFY(crash::formatReport(summary, QStringLiteral("d"), QStringLiteral("v"))
                    .contains(QStringLiteral("could not be read")));
    }

    void refusesBadReporters_data()
    {
        QTest::addColumn<QString>("reporter");
        QTest::addColumn<QString>("logged");
        // A reporter path that does not exist.
        QTest::newRow("missing") << QStringLiteral("/nonexistent/tessavine-crash-reporter")
                                 << QStringLiteral("is missing");
        // 1101 characters, past the 1023 that the logged text names as the limit.
        QTest::newRow("too long") << QStringLiteral("/") + QString(1100, QLatin1Char('r'))
                                  << QStringLiteral("longer than 1023");
    }
    void refusesBadReporters()
    {
        QFETCH(QString, reporter);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        // The log is a file in the temporary folder, so the refusal can be read back.
        engine::Log log(dir.filePath(QStringLiteral("app.log")));
        CrashHandler handler;
        const QString folder = dir.filePath(QStringLiteral("state/tessavine/crashes"));
        // install's result follows only whether a crash handler is available on this platform,
        // even when the reporter is refused. The refusal shows only in hasReporter and in the log.
        QCOMPARE(handler.install(folder, reporter, &log), CrashHandler::available());
        QVERIFY(!handler.hasReporter());
        QFile file(log.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(logged));
        if (CrashHandler::available()) {
            // A private folder: dumps hold the client's memory.
            QCOMPARE(QFileInfo(folder).permissions() & 0x0777,
                QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        }
    }

    // A crash folder that is a link is refused, and what it points to keeps its permissions.
    void crashFolderLinkIsNotMadePrivate()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(target));
        const QFileDevice::Permissions before = QFileInfo(target).permissions();
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("state/tessavine"))));
        const QString folder = dir.filePath(QStringLiteral("state/tessavine/crashes"));
        // The crash folder is a symbolic link to an ordinary folder whose permissions were
        // recorded first.
        QVERIFY(QFile::link(target, folder));
        engine::Log log(dir.filePath(QStringLiteral("app.log")));
        CrashHandler handler;
        // Unlike a refused reporter, a linked crash folder makes install fail outright.
        QVERIFY(!handler.install(folder, QStringLiteral("/nonexistent/tessavine-crash-reporter"), &log));
        // The target's permission bits must be unchanged, so nothing was changed through the link.
        QCOMPARE(QFileInfo(target).permissions(), before);
        // The log line is checked only where a handler is available.
        if (CrashHandler::available()) {
            QFile file(log.path());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("is a link")));
        }
    }

    void dumpFolderFollowsXdgStateHome()
    {
        // An absolute XDG_STATE_HOME is used as given. A relative one is ignored, and
        // ~/.local/state applies, as the XDG base directory rules require.
        qputenv("XDG_STATE_HOME", "/tmp/state-x");
        QCOMPARE(CrashHandler::defaultDumpFolder(), QStringLiteral("/tmp/state-x/tessavine/crashes"));
        qputenv("XDG_STATE_HOME", "relative");
        QCOMPARE(
            CrashHandler::defaultDumpFolder(), QDir::homePath() + QStringLiteral("/.local/state/tessavine/crashes"));
        qunsetenv("XDG_STATE_HOME");
    }

    void findsTheTools_data()
    {
        QTest::addColumn<QString>("reporterFolder");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("walker");
        QTest::addColumn<QString>("symbols");
        // Each row gives the reporter's folder, the paths that exist, and the walker and symbol
        // store expected.
        const QString build = "/b/bin", lib = "/usr/lib/tessavine";
        QTest::newRow("build folder") << build << QStringList { build + "/minidump_stackwalk", build + "/symbols" }
                                      << build + "/minidump_stackwalk" << build + "/symbols";
        QTest::newRow("package: reporter beside the tools")
            << lib << QStringList { lib + "/minidump_stackwalk", lib + "/symbols" } << lib + "/minidump_stackwalk"
            << lib + "/symbols";
        // A reporter in a bin folder also looks in the lib folder beside it.
        QTest::newRow("reporter in PREFIX/bin, tools in PREFIX/lib/tessavine")
            << "/usr/bin" << QStringList { lib + "/minidump_stackwalk", lib + "/symbols" }
            << lib + "/minidump_stackwalk" << lib + "/symbols";
        // A trailing slash on the folder still matches. A walker in the reporter's own folder wins
        // over the one in lib, while the symbols come from lib.
        QTest::newRow("its own folder first")
            << "/usr/bin/"
            << QStringList { "/usr/bin/minidump_stackwalk", lib + "/minidump_stackwalk", lib + "/symbols" }
            << "/usr/bin/minidump_stackwalk" << lib + "/symbols";
        // The walker and the symbols are looked up separately, so a missing store leaves only
        // symbols empty.
        QTest::newRow("no symbols") << build << QStringList { build + "/minidump_stackwalk" }
                                    << build + "/minidump_stackwalk" << QString();
        // With nothing present, both results are empty strings.
        QTest::newRow("nothing") << "/opt/x" << QStringList {} << QString() << QString();
        // Only a folder named bin has a PREFIX/lib/tessavine beside it.
        QTest::newRow("not a bin folder")
            << "/opt/x" << QStringList { "/opt/lib/tessavine/minidump_stackwalk" } << QString() << QString();
    }
    void findsTheTools()
    {
        QFETCH(QString, reporterFolder);
        QFETCH(QStringList, present);
        // The same list answers both predicates given to findTools, so the lookup never touches
        // the disk.
        const auto exists = [&present](const QString& path) { return present.contains(path); };
        const crash::Tools tools = crash::findTools(reporterFolder, exists, exists);
        QTEST(tools.walker, "walker");
        QTEST(tools.symbols, "symbols");
    }

    void reporterTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("stopped");
        QTest::addColumn<QString>("openFolder");
        // The language chooses the text, not the country: Canadian French gets the French text.
        QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China)
                                 << QString::fromUtf16(u"tessavine 因出错而停止。")
                                 << QString::fromUtf16(u"打开文件夹");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 << "tessavine stopped because of an error."
                                 << "Open folder";
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::Canada)
                                << QString::fromUtf16(u"tessavine s'est arrêté à cause d'une erreur.")
                                << "Ouvrir le dossier";
        // Any other language: the client's Chinese, as the tray.
        QTest::newRow("German") << QLocale(QLocale::German) << QString::fromUtf16(u"tessavine 因出错而停止。")
                                << QString::fromUtf16(u"打开文件夹");
    }
    void reporterTexts()
    {
        QFETCH(QLocale, locale);
        // Each row checks two of the texts against exact strings.
        QTEST(crash::reporterText(crash::ReporterText::Stopped, locale), "stopped");
        QTEST(crash::reporterText(crash::ReporterText::OpenFolder, locale), "openFolder");
        // Both paths go into the explanation.
        const QString where = crash::reporterText(crash::ReporterText::WhereReportIs, locale).arg("/r.txt", "/d.dmp");
        QVERIFY(where.contains("/r.txt") && where.contains("/d.dmp"));
        // Close has some text in every language tested.
        QVERIFY(!crash::reporterText(crash::ReporterText::Close, locale).isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no display needed.
QTEST_GUILESS_MAIN(TestCrashReport)
#include "tst_crash_report.moc"
