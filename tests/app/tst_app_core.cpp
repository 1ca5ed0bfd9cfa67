/*
 * Unit tests for the application core, run without a GUI. Table-driven checks confirm that
 * parseAppOptions sets each flag, folder, delay and error count for a given argument list, and
 * that the help and version texts name every option. Further checks cover instance window titles
 * being recognised and the right window raised, removeDirRecursively deleting only what it may,
 * and the headless console's finished signal carrying an exit code that reflects whether busy work
 * was still running. Each *_data slot builds a row table that its same-named test slot reads
 * through QFETCH and QTEST, so column names and types must match on both sides.
 */
#include "app/app_options.h"
#include "app/headless_console.h"
#include "app/instance_channel.h"
#include "app/quit.h"
#include "engine/browser_client.h"
#include "engine/headless/headless_engine.h"
#include "platform/fake/fake_window_finder.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstdio>

class TestAppCore : public QObject {
    Q_OBJECT
private slots:
    // Columns are the argument list (first entry is the program name), the expected headless and
    // autostart flags, the expected app folder and lab path, and how many errors the parser should
    // report.
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("headless");
        QTest::addColumn<bool>("autostart");
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<QString>("lab");
        QTest::addColumn<int>("errors");
        // Every row starts with the executable name, which the parser is expected to skip rather
        // than treat as an option or stray argument.
        const QString exe = QStringLiteral("tessavine");
        QTest::newRow("nothing") << QStringList { exe } << false << false << QString() << QString() << 0;
        // --app-dir takes its value from the next argument while --lab takes it after '=', so both
        // spellings are exercised in one row.
        QTest::newRow("console") << QStringList { exe, QStringLiteral("--headless"), QStringLiteral("--app-dir"),
            QStringLiteral("/a"), QStringLiteral("--lab=/l.json") }
                                 << true << false << QStringLiteral("/a") << QStringLiteral("/l.json") << 0;
        // The autostart switch is spelled with a single dash, unlike the other options.
        QTest::newRow("autostart") << QStringList { exe, QStringLiteral("-autostart") } << false << true << QString()
                                   << QString() << 0;
        // Not the switch, and like every unknown option refused.
        QTest::newRow("upper-case autostart")
            << QStringList { exe, QStringLiteral("-AUTOSTART") } << false << false << QString() << QString() << 1;
        // Engine switches such as --url= and --mouse-cursor-change-disabled are accepted with no
        // error and leave every parsed field at its default.
        QTest::newRow("engine switches pass")
            << QStringList { exe, QStringLiteral("--url=http://x/"), QStringLiteral("--mouse-cursor-change-disabled") }
            << false << false << QString() << QString() << 0;
        // --lab as the last argument has no value to take, which counts as exactly one error.
        QTest::newRow("value missing") << QStringList { exe, QStringLiteral("--lab") } << false << false << QString()
                                       << QString() << 1;
        QTest::newRow("unknown option") << QStringList { exe, QStringLiteral("--frobnicate") } << false << false
                                        << QString() << QString() << 1;
        // A positional argument is refused with one error.
        QTest::newRow("stray argument") << QStringList { exe, QStringLiteral("file.txt") } << false << false
                                        << QString() << QString() << 1;
        // Qt's own options pass, including the separate values after -platform and -display, so
        // 'offscreen' and ':1' must not be reported as stray arguments.
        QTest::newRow("Qt's options pass, with their values")
            << QStringList { exe, QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--style=fusion"),
                   QStringLiteral("-reverse"), QStringLiteral("-display"), QStringLiteral(":1") }
            << false << false << QString() << QString() << 0;
    }
    void options()
    {
        QFETCH(QStringList, arguments);
        const AppOptions options = parseAppOptions(arguments);
        QTEST(options.headless, "headless");
        QTEST(options.autostart, "autostart");
        QTEST(options.appDir, "appDir");
        QTEST(options.lab, "lab");
        // errors is a list; its size is cast to int because the column is declared int and QTEST
        // compares exact types.
        QTEST(int(options.errors.size()), "errors");
    }

    // The delay defaults to 60 seconds and 0 is accepted with no error. A negative value is kept
    // in the field but counted as one error, a non-number leaves 0 with one error, and a missing
    // value keeps the default 60 with one error.
    void releaseDelay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("errors");
        QTest::newRow("default") << QStringList { "tessavine" } << 60 << 0;
        QTest::newRow("given") << QStringList { "tessavine", "--release-page-after", "5" } << 5 << 0;
        QTest::newRow("never") << QStringList { "tessavine", "--release-page-after=0" } << 0 << 0;
        QTest::newRow("negative") << QStringList { "tessavine", "--release-page-after=-1" } << -1 << 1;
        QTest::newRow("not a number") << QStringList { "tessavine", "--release-page-after", "soon" } << 0 << 1;
        QTest::newRow("missing") << QStringList { "tessavine", "--release-page-after" } << 60 << 1;
    }
    void releaseDelay()
    {
        QFETCH(QStringList, arguments);
        const AppOptions options = parseAppOptions(arguments);
        QTEST(options.releasePageAfter, "seconds");
        QTEST(int(options.errors.size()), "errors");
    }

    // Each row expects exactly one of help, version and doctor to be set, and no errors at all.
    void requests_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("doctor");
        QTest::newRow("--help") << QStringList { "tessavine", "--help" } << true << false << false;
        QTest::newRow("-h") << QStringList { "tessavine", "-h" } << true << false << false;
        QTest::newRow("--version") << QStringList { "tessavine", "--version" } << false << true << false;
        QTest::newRow("--doctor") << QStringList { "tessavine", "--doctor" } << false << false << true;
        // The first entry is always taken as the program name, so a list holding only '--help'
        // sets no flag.
        QTest::newRow("the program's own name is no request") << QStringList { "--help" } << false << false << false;
    }
    void requests()
    {
        QFETCH(QStringList, arguments);
        const AppOptions options = parseAppOptions(arguments);
        QTEST(options.help, "help");
        QTEST(options.version, "version");
        QTEST(options.doctor, "doctor");
        QVERIFY(options.errors.isEmpty());
    }

    // Every option the parser takes is in the help text (the manual page is made from it).
    void helpNamesEveryOption()
    {
        // Each listed spelling, value placeholders such as DIR and SECONDS included, must appear
        // verbatim; QVERIFY2 prints the missing option by name.
        const QString help = usageText();
        for (const char* option :
            { "--app-dir DIR", "--lab FILE", "--device-library PATH", "--headless", "--doctor", "-autostart",
                "--url=URL", "--mouse-cursor-change-disabled", "--release-page-after SECONDS", "--help", "--version" })
            QVERIFY2(help.contains(QLatin1String(option)), option);
        QVERIFY(help.startsWith(QLatin1String("Usage: tessavine")));
        QVERIFY(versionText().startsWith(QLatin1String("tessavine ")));
    }

    // The expected matches are the exact title and the title followed by a parenthesised number,
    // with or without a space. Any other suffix, the Latin part alone, an empty title, and a title
    // with 1020 digits in the parentheses are all expected to be refused.
    void instanceTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("matches");
        QTest::newRow("plain") << QStringLiteral(u"Tessavine电竞") << true;
        QTest::newRow("numbered") << QStringLiteral(u"Tessavine电竞 (2)") << true;
        QTest::newRow("numbered, no space") << QStringLiteral(u"Tessavine电竞(12)") << true;
        QTest::newRow("other text") << QStringLiteral(u"Tessavine电竞 - settings") << false;
        QTest::newRow("latin only") << QStringLiteral("Tessavine") << false;
        QTest::newRow("empty") << QString() << false;
        // This title has the numbered form but is over a thousand characters long, and is still
        // expected not to match.
        QTest::newRow("too long") << QStringLiteral(u"Tessavine电竞 (") + QString(1020, QLatin1Char('1'))
                + QLatin1Char(')') << false;
    }
    void instanceTitles()
    {
        QFETCH(QString, title);
        QFETCH(bool, matches);
        QCOMPARE(InstanceChannel::matchesInstanceTitle(title), matches);
    }

    void activatesTheRunningClientsWindow()
    {
        FakeWindowFinder windows;
        // With 42 passed below, only entries 3 and 4 have that middle value together with a
        // matching title; window 2 has the title but the wrong value, window 1 the value but the
        // wrong title.
        windows.setWindows({
            { 1, 42, QStringLiteral("Terminal") },
            { 2, 7, QStringLiteral(u"Tessavine电竞") },
            { 3, 42, QStringLiteral(u"Tessavine电竞 (1)") },
            { 4, 42, QStringLiteral(u"Tessavine电竞") },
        });
        QVERIFY(InstanceChannel::activateInstanceWindow(&windows, 42));
        // Both 3 and 4 qualify, yet only 3 is expected to be activated, so only the first matching
        // window in the list is raised.
        QCOMPARE(windows.activated(), QList<quint64> { 3 });
        // 0 and 99 match no entry, return false, and add nothing, so activated() still holds the
        // single earlier id.
        QVERIFY(!InstanceChannel::activateInstanceWindow(&windows, 0));
        QVERIFY(!InstanceChannel::activateInstanceWindow(&windows, 99));
        QCOMPARE(windows.activated().size(), 1);
    }

    void removeDirRecursively()
    {
        // An empty path is refused with false, while a path that does not exist counts as already
        // removed and returns true.
        QCOMPARE(::removeDirRecursively(QString()), false);
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing"));
        QCOMPARE(::removeDirRecursively(missing), true);

        // A nested tree with a file two levels down and one at the top must go entirely, while the
        // temporary parent stays.
        const QString tree = dir.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/a/b")));
        QFile(tree + QStringLiteral("/a/b/f")).open(QIODevice::WriteOnly);
        QFile(tree + QStringLiteral("/g")).open(QIODevice::WriteOnly);
        QVERIFY(::removeDirRecursively(tree));
        QVERIFY(!QFileInfo::exists(tree));
        QVERIFY(QFileInfo::exists(dir.path())); // the parent, now empty, stays

        // A folder holding a dot-file is expected to be left in place: the call returns false and
        // the file remains.
        QVERIFY(QDir().mkpath(tree));
        QFile(tree + QStringLiteral("/.hidden")).open(QIODevice::WriteOnly);
        QVERIFY(!::removeDirRecursively(tree));
        QVERIFY(QFileInfo::exists(tree + QStringLiteral("/.hidden")));
    }

    // The console's end of input says whether it waited for everything: work still running when it stopped
    // waiting (its time limit reached) ends it with 1, not with a silent 0.
    void consoleSaysWhenItStoppedWaiting_data()
    {
        QTest::addColumn<bool>("stillBusy");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("all done") << false << 0;
        QTest::newRow("cut short") << true << 1;
    }
    // With a zero time limit the single busy check alone decides the exit code: false gives 0,
    // true gives 1.
    void consoleSaysWhenItStoppedWaiting()
    {
        QFETCH(bool, stillBusy);
        QFETCH(int, exitCode);
        engine::BrowserClient client;
        engine::headless::HeadlessEngine engine(&client);
        // tmpfile gives the console a real stdio stream to write to, kept off the test's own
        // output; it is closed after the check.
        std::FILE* out = std::tmpfile();
        QVERIFY(out);
        HeadlessConsole console(&engine, out);
        console.setBusyTimeout(0);
        console.addBusyCheck([stillBusy] { return stillBusy; });
        // The spy is attached before pushEnd so an emission during that call is still counted;
        // QTRY_COMPARE spins the event loop until exactly one finished signal has arrived.
        QSignalSpy finished(&console, &HeadlessConsole::finished);
        console.pushEnd();
        QTRY_COMPARE(finished.size(), 1);
        // The exit code is the first argument of the first emission.
        QCOMPARE(finished.at(0).at(0).toInt(), exitCode);
        std::fclose(out);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAppCore)
#include "tst_app_core.moc"
