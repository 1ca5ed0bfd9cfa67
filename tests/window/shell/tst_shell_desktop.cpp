// The frameless shell on a real X server with a window manager (openbox) and a
// panel that reserves a strip at the top (trayer): first show, maximise to the
// available area, minimise and restore, and moves and resizes driven by real
// pointer input (XTest) through the window manager.
#include "desktop_session.h"
#include "window/shell/hit_test.h"
#include "window/shell/ps_main_window.h"
#include "window/shell/shadow_frame.h"
#include "window/shell/system_tray.h"
#include "platform/linux/tray_balloon_notifier.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QtTest>

namespace {

constexpr int kPanelHeight = 30;
DesktopSession* session = nullptr;
QString skipReason;

struct ShownWindow {
    PsMainWindow window;
    QWidget* page = new QWidget(&window);
    ShownWindow()
    {
        page->setStyleSheet(QStringLiteral("background: #222529"));
        page->resize(window.size());
        window.firstShow(false);
    }
};

} // namespace

class TestShellDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
        // The panel's strip reaches Qt's idea of the available area.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::primaryScreen()->availableGeometry().top(), kPanelHeight, 20000);
    }

    void firstShowCentresWithShadow()
    {
        ShownWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint expected((screen.width() - w.window.width()) / 2, (screen.height() - w.window.height()) / 2);
        QTRY_COMPARE(w.window.pos(), expected);
        QTRY_VERIFY(w.window.shadow()->isShown());
        // Taken afresh each round: the window manager may still be placing the window when the strips are first seen.
        const auto stripsFollow = [&w] {
            const auto rects = shell::shadowRects(w.window.frameGeometry(), w.window.shadow()->depth());
            for (int side = 0; side < 4; ++side) {
                if (w.window.shadow()->strip(side)->geometry() != rects[size_t(side)])
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(stripsFollow());
    }

    void startsHidden()
    {
        PsMainWindow window;
        window.firstShow(true);
        QTest::qWait(200);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.shadow()->isShown());
        for (QWindow* top : QGuiApplication::topLevelWindows())
            QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
    }

    void maximiseKeepsThePanelFree()
    {
        ShownWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const QRect normal = w.window.geometry();
        w.window.maximiseWindow();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(available.top(), kPanelHeight);
        QTRY_COMPARE(w.window.frameGeometry(), available);
        QTRY_VERIFY(!w.window.shadow()->isShown());
        w.window.restoreWindow();
        QTRY_COMPARE(w.window.geometry(), normal);
        QTRY_VERIFY(w.window.shadow()->isShown());
    }

    void minimiseAndRestore()
    {
        ShownWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.window.minimiseWindow();
        QTRY_VERIFY(w.window.isMinimized());
        QTRY_VERIFY(!w.window.shadow()->isShown());
        w.window.showAndRaise();
        QTRY_VERIFY(!w.window.isMinimized());
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY(w.window.shadow()->isShown());
    }

    void captionDragMovesTheWindow()
    {
        ShownWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY(w.window.shadow()->isShown());
        const QPoint before = w.window.pos();
        const QPoint press = w.window.mapToGlobal(QPoint(200, 10));
        pointerDrag(press, press + QPoint(-80, 60));
        // The window manager takes over once the drag passes the start distance.
        QTRY_VERIFY(
            (w.window.pos() - (before + QPoint(-80, 60))).manhattanLength() <= 2 * QApplication::startDragDistance());
        const auto rects = shell::shadowRects(w.window.frameGeometry(), w.window.shadow()->depth());
        QTRY_COMPARE(w.window.shadow()->strip(shell::ShadowTop)->geometry(), rects[shell::ShadowTop]);
    }

    void shadowDragResizesTheWindow()
    {
        ShownWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY(w.window.shadow()->isShown());
        QTest::qWait(200);
        const QRect before = w.window.frameGeometry();
        // The right strip, half-way down: resizes from the right edge.
        const QPoint press(before.right() + w.window.shadow()->depth() / 2, before.center().y());
        pointerDrag(press, press + QPoint(100, 0));
        QTRY_COMPARE(w.window.frameGeometry(), before.adjusted(0, 0, 100, 0));
    }

    void trayBringsTheWindowBack()
    {
        PsMainWindow window;
        SystemTray tray(&window, nullptr);
        QSignalSpy quits(&tray, &SystemTray::closeApp);
        window.firstShow(true);
        QVERIFY(SystemTray::hostAvailable());
        // Embedded in the panel: the icon has a place on the screen.
        QTRY_VERIFY(!tray.geometry().isEmpty());
        QTest::qWait(300);
        pointerClick(tray.geometry().center());
        QTRY_VERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QTRY_VERIFY(window.shadow()->isShown());

        // Closing hides it to the tray; the program stays.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!window.shadow()->isShown());
        QCOMPARE(quits.count(), 0);

        tray.openAction()->trigger();
        QTRY_VERIFY(window.isVisible());
        tray.quitAction()->trigger();
        QCOMPARE(quits.count(), 1);

        // Messages show as the icon's balloon.
        TrayBalloonNotifier balloon;
        QVERIFY(!balloon.isAvailable());
        balloon.setTray(&tray);
        QVERIFY(balloon.isAvailable());
        QVERIFY(balloon.showMessage(QStringLiteral(u"云驱动"), QStringLiteral("written")));
        QTRY_VERIFY([] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->inherits("QBalloonTip") && top->isVisible())
                    return true;
            }
            return false;
        }());
    }
};

int main(int argc, char** argv)
{
    DesktopSession desktop;
    session = &desktop;
    QString why;
    // The desktop is complete before the client starts, as on a user's machine.
    if (!desktop.startServer(&why) || !desktop.startWindowManager(&why) || !desktop.startTray(kPanelHeight, &why)) {
        skipReason = why;
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    TestShellDesktop test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shell_desktop.moc"
