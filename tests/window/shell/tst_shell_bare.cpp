// The frameless shell on a real X server with no window manager and no tray: nothing iconifies a
// minimised window or keeps it for later, so the shell itself must bring it back when it is shown
// again; and with no tray, closing quits.
#include "desktop_session.h"
#include "window/shell/ps_main_window.h"
#include "window/shell/shadow_frame.h"
#include "window/shell/system_tray.h"

#include <QApplication>
#include <QtTest>

namespace {

QString skipReason;

} // namespace

class TestShellBare : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
        QVERIFY(!DesktopSession::rootWindowHas("_NET_SUPPORTING_WM_CHECK"));
    }

    // Each way the window went away, then shown again as the tray or a second start shows it.
    void shownAgainComesBack_data()
    {
        QTest::addColumn<QString>("away");
        QTest::newRow("minimised") << "minimise";
        QTest::newRow("minimised, then hidden") << "minimise hide";
        QTest::newRow("started hidden") << "start hidden";
        QTest::newRow("hidden") << "hide";
    }
    void shownAgainComesBack()
    {
        QFETCH(QString, away);
        PsMainWindow window;
        window.firstShow(away == QLatin1String("start hidden"));
        if (away != QLatin1String("start hidden"))
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (away.contains(QLatin1String("minimise"))) {
            window.minimiseWindow();
            // With nobody to iconify it, the window must still be out of sight.
            QTRY_VERIFY(!window.isVisible() || window.isMinimized());
        }
        if (away.contains(QLatin1String("hide")))
            window.hide();
        window.showAndRaise();
        QTRY_VERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.isMinimized());
        QTRY_VERIFY(window.shadow()->isShown());
    }

    void closeQuitsWithoutTray()
    {
        PsMainWindow window;
        SystemTray tray(&window, nullptr);
        QVERIFY(!SystemTray::hostAvailable());
        QVERIFY(!tray.closeHides());
        QSignalSpy quits(&tray, &SystemTray::closeApp);
        window.firstShow(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
        QCOMPARE(quits.count(), 1);
    }
};

int main(int argc, char** argv)
{
    DesktopSession desktop;
    QString why;
    if (!desktop.startServer(&why)) {
        skipReason = why;
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    TestShellBare test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shell_bare.moc"
