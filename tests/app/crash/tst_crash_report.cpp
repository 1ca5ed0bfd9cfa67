// The crash reporter's reading of the stack walker's output, and what the
// crash handler refuses, without crashing anything.
#include "app/crash/crash_handler.h"
#include "app/crash/stackwalk_report.h"
#include "engine/log.h"

#include <QtTest>

namespace {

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
        QCOMPARE(summary.reason, QStringLiteral("SIGSEGV /SEGV_MAPERR"));
        QCOMPARE(summary.address, QStringLiteral("0x0"));
        QCOMPARE(summary.crashingThread, 1);
        QCOMPARE(summary.cpu, QStringLiteral("amd64"));
        QCOMPARE(summary.frames.size(), 3);
        QCOMPARE(summary.frames[0].function, QStringLiteral("crashForTest()"));
        QCOMPARE(summary.frames[0].line, 151);
        QCOMPARE(summary.frames[2].function, QString());
    }

    void formatsTheReport()
    {
        const crash::Summary summary = crash::parseStackwalk(QString::fromLatin1(kWalk));
        const QString report
            = crash::formatReport(summary, QStringLiteral("/d/x.dmp"), QStringLiteral("tessavine 1"), 2);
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
        const crash::Summary summary = crash::parseStackwalk(QStringLiteral("garbage\n|||\n"));
        QVERIFY(!summary.valid);
        QVERIFY(crash::formatReport(summary, QStringLiteral("d"), QStringLiteral("v"))
                    .contains(QStringLiteral("could not be read")));
    }

    void refusesBadReporters_data()
    {
        QTest::addColumn<QString>("reporter");
        QTest::addColumn<QString>("logged");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/tessavine-crash-reporter")
                                 << QStringLiteral("is missing");
        QTest::newRow("too long") << QStringLiteral("/") + QString(1100, QLatin1Char('r'))
                                  << QStringLiteral("longer than 1023");
    }
    void refusesBadReporters()
    {
        QFETCH(QString, reporter);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        engine::Log log(dir.filePath(QStringLiteral("app.log")));
        CrashHandler handler;
        const QString folder = dir.filePath(QStringLiteral("state/tessavine/crashes"));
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

    void dumpFolderFollowsXdgStateHome()
    {
        qputenv("XDG_STATE_HOME", "/tmp/state-x");
        QCOMPARE(CrashHandler::defaultDumpFolder(), QStringLiteral("/tmp/state-x/tessavine/crashes"));
        qputenv("XDG_STATE_HOME", "relative");
        QCOMPARE(
            CrashHandler::defaultDumpFolder(), QDir::homePath() + QStringLiteral("/.local/state/tessavine/crashes"));
        qunsetenv("XDG_STATE_HOME");
    }
};

QTEST_GUILESS_MAIN(TestCrashReport)
#include "tst_crash_report.moc"
