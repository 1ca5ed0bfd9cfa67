// What "shortcut" actions start, with the programs a machine has installed, through the fake launcher.
#include "macros/shortcut_program.h"
#include "platform/fake/fake_process_launcher.h"

#include <QtTest>

class TestShortcutProgram : public QObject {
    Q_OBJECT
private slots:
    void launches_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("installed"); // program names found on the path
        QTest::addColumn<bool>("startFails"); // the launcher cannot start the program
        QTest::addColumn<QString>("launched"); // "program arguments" started, or the address opened
        QTest::addColumn<QString>("failure"); // the log line, empty when it started

        const bool ok = false;
        QTest::newRow("calculator, GNOME first")
            << "calculatrice" << QStringList { "xcalc", "kcalc", "gnome-calculator" } << ok
            << "/usr/bin/gnome-calculator"
            << "";
        QTest::newRow("calculator, KDE") << "calculatrice" << QStringList { "xcalc", "kcalc" } << ok << "/usr/bin/kcalc"
                                         << "";
        QTest::newRow("calculator, last resort") << "calculatrice" << QStringList { "xcalc" } << ok << "/usr/bin/xcalc"
                                                 << "";
        QTest::newRow("no calculator")
            << "calculatrice" << QStringList { "gedit" } << ok << ""
            << "shortcut calculatrice: none of gnome-calculator, kcalc, mate-calc, galculator, qalculate-gtk, xcalc "
               "is installed";
        QTest::newRow("text editor") << "notepad" << QStringList { "mousepad", "kate" } << ok << "/usr/bin/kate"
                                     << "";
        QTest::newRow("colour picker") << "stikynot" << QStringList { "gpick", "xpad" } << ok << "/usr/bin/gpick"
                                       << "";
        QTest::newRow("notes") << "stikynot" << QStringList { "knotes" } << ok << "/usr/bin/knotes"
                               << "";
        QTest::newRow("mail") << "mail" << QStringList { "xdg-email" } << ok << "/usr/bin/xdg-email mailto:"
                              << "";
        QTest::newRow("no mail handler") << "mail" << QStringList {} << ok << ""
                                         << "shortcut mail: none of xdg-email is installed";
        QTest::newRow("program that does not start") << "notepad" << QStringList { "gedit" } << true << "/usr/bin/gedit"
                                                     << "shortcut notepad: /usr/bin/gedit did not start";
        QTest::newRow("names match exactly") << "Notepad" << QStringList { "gedit" } << ok << "url file:///Notepad"
                                             << "";
        QTest::newRow("a document") << "home/me/notes.txt" << QStringList {} << ok << "url file:///home/me/notes.txt"
                                    << "";
        QTest::newRow("a space is no argument separator")
            << "tmp/a b; rm -rf x" << QStringList {} << ok << "url file:///tmp/a b; rm -rf x"
            << "";
    }
    void launches()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, installed);
        QFETCH(bool, startFails);

        FakeProcessLauncher launcher;
        if (startFails)
            launcher.setLaunchResult(ProcessLauncher::Launch::FailedToStart);
        const QString failure = launchShortcut(value, launcher, [&installed](const QString& name) {
            return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        });

        QStringList launched;
        for (const FakeProcessLauncher::Started& started : launcher.started()) {
            QVERIFY(!started.elevated);
            launched << (QStringList { started.program } + started.arguments).join(QLatin1Char(' '));
        }
        for (const QUrl& url : launcher.openedUrls())
            launched << QStringLiteral("url ") + url.toString();
        QTEST(launched.join(QLatin1String(" | ")), "launched");
        QTEST(failure, "failure");
    }
};

QTEST_GUILESS_MAIN(TestShortcutProgram)
#include "tst_shortcut_program.moc"
