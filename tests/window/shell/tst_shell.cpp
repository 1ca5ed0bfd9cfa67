// The frameless shell without a window system: the area tables, the shadow
// geometry, and the moves and resizes the shell drives itself where the
// window system cannot (the offscreen platform starts no system move).
#include "engine/log.h"
#include "window/shell/hit_test.h"
#include "window/shell/ps_main_window.h"
#include "window/shell/shadow_frame.h"
#include "window/shell/shell_texts.h"
#include "window/shell/system_tray.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest>

using namespace shell;

// Registers AreaAction as a metatype so it can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(AreaAction)

namespace {

// Delivers a synthetic event synchronously through sendEvent, so the handler has run when this
// returns; the caller gives global coordinates and the local position is derived with
// mapFromGlobal.
void sendMouse(
    QWidget* widget, QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // Shared by every call, so each event gets a strictly increasing timestamp: the first is 1,
    // the next 2, and so on.
    static ulong time = 0;
    QMouseEvent event(type, widget->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    event.setTimestamp(++time);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Checks the pure tables (hitTestArea, areaAction, shadowArea, shadowRects, shadowAlpha,
// resizedGeometry, text) with data rows, then drives PsMainWindow and SystemTray through direct
// calls and synthetic mouse events.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    void hitTest_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<int>("caption");
        // area is the code hitTestArea must return; caption is the height of the caption strip in
        // pixels.
        QTest::addColumn<int>("area");
        // A 100 x 50 window.
        QTest::newRow("inside") << QPoint(50, 25) << false << 0 << 1;
        // With caption 0 there is no caption strip, so the top row counts as inside, code 1.
        QTest::newRow("top row, no caption") << QPoint(50, 0) << false << 0 << 1;
        // Rows 0 to 9 of a 10-pixel caption give 3; row 10 (next row) is already plain inside.
        QTest::newRow("caption strip") << QPoint(50, 9) << false << 10 << 3;
        QTest::newRow("below the caption") << QPoint(50, 10) << false << 10 << 1;
        // A point one pixel outside an edge gives a border code, which runs clockwise from top: 5,
        // 6 top-right, 7 right, 8 bottom-right, 9 bottom, 10 bottom-left, 11 left, 12 top-left; x
        // 100 and y 50 are outside because the window covers 0 to 99 and 0 to 49.
        QTest::newRow("left") << QPoint(-1, 25) << false << 0 << 11;
        QTest::newRow("right") << QPoint(100, 25) << false << 0 << 7;
        QTest::newRow("above") << QPoint(50, -1) << false << 0 << 5;
        QTest::newRow("above left") << QPoint(-1, -1) << false << 0 << 12;
        QTest::newRow("above right") << QPoint(100, -1) << false << 0 << 6;
        QTest::newRow("below") << QPoint(50, 50) << false << 0 << 9;
        QTest::newRow("below left") << QPoint(-1, 50) << false << 0 << 10;
        QTest::newRow("below right") << QPoint(100, 50) << false << 0 << 8;
        // When maximised, a point in the caption strip reports plain inside, and a point outside
        // reports 0 instead of a resize border.
        QTest::newRow("maximised inside") << QPoint(50, 5) << true << 10 << 1;
        QTest::newRow("maximised outside") << QPoint(-1, 25) << true << 10 << 0;
    }
    void hitTest()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, maximised);
        QFETCH(int, caption);
        QFETCH(int, area);
        QCOMPARE(hitTestArea(QSize(100, 50), point, maximised, caption), area);
    }

    void areaActions_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<AreaAction>("action");
        const auto resize = [](Qt::Edges edges) { return AreaAction { AreaAction::Resize, edges }; };
        // Codes 1 and 2 act as client area, 3 and 4 as move, and 5 to 12 resize along the same
        // clockwise edges as in hitTest_data.
        QTest::newRow("1") << 1 << AreaAction { AreaAction::Client, {} };
        QTest::newRow("2") << 2 << AreaAction { AreaAction::Client, {} };
        QTest::newRow("3") << 3 << AreaAction { AreaAction::Move, {} };
        QTest::newRow("4") << 4 << AreaAction { AreaAction::Move, {} };
        QTest::newRow("5") << 5 << resize(Qt::TopEdge);
        QTest::newRow("6") << 6 << resize(Qt::TopEdge | Qt::RightEdge);
        QTest::newRow("7") << 7 << resize(Qt::RightEdge);
        QTest::newRow("8") << 8 << resize(Qt::BottomEdge | Qt::RightEdge);
        QTest::newRow("9") << 9 << resize(Qt::BottomEdge);
        QTest::newRow("10") << 10 << resize(Qt::BottomEdge | Qt::LeftEdge);
        QTest::newRow("11") << 11 << resize(Qt::LeftEdge);
        QTest::newRow("12") << 12 << resize(Qt::TopEdge | Qt::LeftEdge);
        // Codes outside 1 to 12, on both sides of the range, give a default AreaAction.
        QTest::newRow("0") << 0 << AreaAction {};
        QTest::newRow("13") << 13 << AreaAction {};
        QTest::newRow("-1") << -1 << AreaAction {};
    }
    void areaActions()
    {
        QFETCH(int, area);
        QFETCH(AreaAction, action);
        QVERIFY(areaAction(area) == action);
    }

    void shadowAreas_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("area");
        // Window (100, 100) 200 x 100, shadow depth 10.
        QTest::newRow("top strip") << int(ShadowTop) << QPoint(95, 95) << 5;
        QTest::newRow("bottom strip") << int(ShadowBottom) << QPoint(305, 205) << 9;
        // The left strip splits by height: near the window's top it resizes top-left, in the
        // middle left, near the bottom bottom-left.
        QTest::newRow("left near top") << int(ShadowLeft) << QPoint(95, 105) << 12;
        QTest::newRow("left middle") << int(ShadowLeft) << QPoint(95, 150) << 11;
        QTest::newRow("left near bottom") << int(ShadowLeft) << QPoint(95, 195) << 10;
        // Rows 100 to 109, the first depth rows of the window, are the top corner zone: y 109
        // gives 6 and y 110 already gives 7.
        QTest::newRow("right near top") << int(ShadowRight) << QPoint(305, 109) << 6;
        QTest::newRow("right middle") << int(ShadowRight) << QPoint(305, 110) << 7;
        QTest::newRow("right near bottom") << int(ShadowRight) << QPoint(305, 199) << 8;
    }
    void shadowAreas()
    {
        QFETCH(int, side);
        QFETCH(QPoint, point);
        QFETCH(int, area);
        QCOMPARE(shadowArea(side, point, QRect(100, 100, 200, 100), 10), area);
    }

    void shadowStripsSurroundTheWindow()
    {
        // Window (100,100) 200 x 100 with depth 10: the top and bottom strips widen by depth on
        // each side (90 to 309, width 220), while the side strips span only the window's 100 rows.
        const std::array<QRect, 4> rects = shadowRects(QRect(100, 100, 200, 100), 10);
        QCOMPARE(rects[ShadowTop], QRect(90, 90, 220, 10));
        QCOMPARE(rects[ShadowRight], QRect(300, 100, 10, 100));
        QCOMPARE(rects[ShadowBottom], QRect(90, 200, 220, 10));
        QCOMPARE(rects[ShadowLeft], QRect(90, 100, 10, 100));
        // Alpha falls with distance from the window and is 0 once the distance passes the depth,
        // here 20 against 10.
        QCOMPARE(shadowAlpha(20, 10), 0);
        QVERIFY(shadowAlpha(0, 10) > shadowAlpha(5, 10));
        QVERIFY(shadowAlpha(5, 10) > shadowAlpha(9, 10));
    }

    void resizedGeometry_data()
    {
        QTest::addColumn<int>("edges");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("result");
        // Only the named edges move: the left edge at -20 gives x 80 and width 220, and the y of 5
        // is ignored.
        QTest::newRow("left out") << int(Qt::LeftEdge) << QPoint(-20, 5) << QRect(80, 100, 220, 100);
        // Width 200 - 150 = 50 is below the minimum width 100, so the left edge stays and the
        // width is clamped to 100; in the bottom row, height 100 - 90 = 10 is clamped to the
        // minimum 50.
        QTest::newRow("right in, stops at the minimum")
            << int(Qt::RightEdge) << QPoint(-150, 0) << QRect(100, 100, 100, 100);
        QTest::newRow("top-left") << int(Qt::TopEdge | Qt::LeftEdge) << QPoint(-10, -10) << QRect(90, 90, 210, 110);
        QTest::newRow("bottom, stops at the minimum")
            << int(Qt::BottomEdge) << QPoint(0, -90) << QRect(100, 100, 200, 50);
    }
    void resizedGeometry()
    {
        QFETCH(int, edges);
        QFETCH(QPoint, delta);
        QFETCH(QRect, result);
        QCOMPARE(shell::resizedGeometry(QRect(100, 100, 200, 100), Qt::Edges(edges), delta, QSize(100, 50)), result);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("quit");
        QTest::newRow("zh") << "zh_CN" << QString::fromUtf8("打开主界面") << QString::fromUtf8("退出客户端");
        // A locale without its own texts falls back to the Chinese ones, while English and French
        // have theirs.
        QTest::newRow("de falls back to zh")
            << "de_DE" << QString::fromUtf8("打开主界面") << QString::fromUtf8("退出客户端");
        QTest::newRow("en") << "en_GB"
                            << "Open main window"
                            << "Quit client";
        QTest::newRow("fr") << "fr_FR" << QString::fromUtf8("Ouvrir la fenêtre principale") << "Quitter le client";
    }
    void texts()
    {
        QFETCH(QString, locale);
        QFETCH(QString, open);
        QFETCH(QString, quit);
        QCOMPARE(text(Text::OpenMainWindow, QLocale(locale)), open);
        QCOMPARE(text(Text::QuitClient, QLocale(locale)), quit);
    }

    void startsHiddenWithoutShadow()
    {
        PsMainWindow window;
        // The hidden start leaves the window invisible and minimised, and the shadow is created
        // but not shown until showAndRaise.
        window.firstShow(true);
        QVERIFY(!window.isVisible());
        QVERIFY(window.isMinimized());
        QVERIFY(window.shadow());
        QVERIFY(!window.shadow()->isShown());
        window.showAndRaise();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QVERIFY(window.shadow()->isShown());
    }

    void maximiseHidesTheShadowAndRestores()
    {
        PsMainWindow window;
        // A visible first show brings the shadow up with the window.
        window.firstShow(false);
        QVERIFY(window.shadow()->isShown());
        const QRect normal = window.geometry();
        // Maximising fills the screen's available geometry and hides the shadow; restoring returns
        // the geometry read before and shows the shadow again.
        window.maximiseWindow();
        QCOMPARE(window.geometry(), window.screen()->availableGeometry());
        QVERIFY(window.isShellMaximised());
        QVERIFY(!window.shadow()->isShown());
        window.restoreWindow();
        QCOMPARE(window.geometry(), normal);
        QVERIFY(window.shadow()->isShown());
        // Minimising also hides the shadow, and restoring from minimised brings it back.
        window.minimiseWindow();
        QVERIFY(!window.shadow()->isShown());
        window.restoreWindow();
        QVERIFY(!window.isMinimized());
        QVERIFY(window.shadow()->isShown());
    }

    void shadowDragResizes()
    {
        PsMainWindow window;
        window.firstShow(false);
        // Moved before start is read, so the expected geometry uses the final position.
        window.move(300, 300);
        const QRect start = window.geometry();
        ShadowWindow* left = window.shadow()->strip(ShadowLeft);
        // The left strip must sit exactly where shadowRects puts it around the frame geometry.
        QCOMPARE(left->geometry(), shadowRects(window.frameGeometry(), window.shadow()->depth())[ShadowLeft]);
        // Five pixels left of the window edge at mid-height lies inside the 10-pixel left strip
        // and away from its corner zones, so the drag resizes the left edge only.
        const QPoint press(start.left() - 5, start.center().y());
        sendMouse(left, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        sendMouse(left, QEvent::MouseMove, press - QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(left, QEvent::MouseButtonRelease, press - QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
        // Dragging 40 pixels left moves the left edge by 40 and widens the window by 40, with top,
        // right and bottom unchanged.
        QCOMPARE(window.geometry(), start.adjusted(-40, 0, 0, 0));
        // The strips followed.
        QCOMPARE(left->geometry(), shadowRects(window.frameGeometry(), window.shadow()->depth())[ShadowLeft]);
    }

    void captionDragMovesAndMenus()
    {
        PsMainWindow window;
        // The child covers the whole window, so presses reach the child and the shell must still
        // act on those in its caption.
        auto* page = new QWidget(&window);
        page->resize(window.size());
        window.firstShow(false);
        window.move(200, 200);
        const QPoint origin = window.pos();
        // The test treats row 10 as caption and, below, row 200 as page.
        const QPoint press = window.mapToGlobal(QPoint(300, 10));
        sendMouse(page, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        sendMouse(page, QEvent::MouseMove, press + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(page, QEvent::MouseMove, press + QPoint(60, 20), Qt::NoButton, Qt::LeftButton);
        sendMouse(page, QEvent::MouseButtonRelease, press + QPoint(60, 20), Qt::LeftButton, Qt::NoButton);
        // After two moves the window sits at the offset of the last move from the press, (60,20),
        // and not at the sum of the two moves.
        QCOMPARE(window.pos(), origin + QPoint(60, 20));

        // Below the caption the page keeps its drags.
        const QPoint inPage = window.mapToGlobal(QPoint(300, 200));
        sendMouse(page, QEvent::MouseButtonPress, inPage, Qt::LeftButton, Qt::LeftButton);
        sendMouse(page, QEvent::MouseMove, inPage + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(page, QEvent::MouseButtonRelease, inPage + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
        // A drag below the caption leaves the position unchanged.
        QCOMPARE(window.pos(), origin + QPoint(60, 20));

        // A double-click on the caption maximises the window.
        sendMouse(
            page, QEvent::MouseButtonDblClick, window.mapToGlobal(QPoint(300, 10)), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(window.isShellMaximised());

        const QPoint caption = window.mapToGlobal(QPoint(300, 10));
        sendMouse(page, QEvent::MouseButtonPress, caption, Qt::RightButton, Qt::RightButton);
        sendMouse(page, QEvent::MouseButtonRelease, caption, Qt::RightButton, Qt::NoButton);
        QMenu* menu = window.windowMenu();
        // QTRY_VERIFY polls until the menu shows or the default timeout passes.
        QTRY_VERIFY(menu->isVisible());
        const QList<QAction*> actions = menu->actions();
        // While maximised, the first action (restore) is enabled and the third (maximise) is
        // disabled; the fifth closes.
        QCOMPARE(actions.size(), 5);
        QVERIFY(actions[0]->isEnabled()); // restore
        QVERIFY(!actions[2]->isEnabled()); // maximise
        actions[0]->trigger();
        QVERIFY(!window.isShellMaximised());
        // The menu is hidden first so the close action is triggered with no menu open.
        menu->hide();
        actions[4]->trigger(); // close
        QVERIFY(!window.isVisible());
    }

    void trayMenu()
    {
        PsMainWindow window;
        // The tray is built with a null log here; closeQuitsWithoutTrayHost passes a real one.
        SystemTray tray(&window, nullptr);
        const QList<QAction*> actions = tray.menu()->actions();
        // Four actions: open, game mode, quit, and a trailing separator, matched against the
        // shared text table.
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), text(Text::OpenMainWindow));
        QCOMPARE(actions[1]->text(), text(Text::GameMode));
        QCOMPARE(actions[2]->text(), text(Text::QuitClient));
        QVERIFY(actions[3]->isSeparator());
        QCOMPARE(actions[1], tray.gameModeAction());
        QCOMPARE(actions[2], tray.quitAction());
        QVERIFY(!tray.icon().isNull());
        // Triggering open must emit showWidget once and leave the window visible.
        QSignalSpy shows(&tray, &SystemTray::showWidget);
        actions[0]->trigger();
        QCOMPARE(shows.count(), 1);
        QVERIFY(window.isVisible());
    }

    // The game-mode switch shows the state it is told and asks for the other one when used; it asks nothing
    // while game mode cannot run.
    void trayGameModeSwitch_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QVariantList>("asked");
        QTest::newRow("on: asks for off") << true << true << QVariantList { false };
        QTest::newRow("off: asks for on") << false << true << QVariantList { true };
        QTest::newRow("cannot run") << false << false << QVariantList {};
    }
    void trayGameModeSwitch()
    {
        QFETCH(bool, on);
        QFETCH(bool, available);
        QFETCH(QVariantList, asked);
        PsMainWindow window;
        SystemTray tray(&window, nullptr);
        QSignalSpy requests(&tray, &SystemTray::gameModeRequested);
        // showGameMode only sets the checked and enabled state and emits nothing, so the spy is
        // still empty before the trigger.
        tray.showGameMode(on, available);
        QVERIFY(tray.gameModeAction()->isCheckable());
        QCOMPARE(tray.gameModeAction()->isChecked(), on);
        QCOMPARE(tray.gameModeAction()->isEnabled(), available);
        QCOMPARE(requests.count(), 0);
        // Triggering a disabled QAction does nothing, which is why the row where game mode cannot
        // run expects no request.
        tray.gameModeAction()->trigger();
        QVariantList seen;
        // Collects the first argument of each gameModeRequested emission in order.
        for (const QList<QVariant>& request : qAsConst(requests))
            seen << request.at(0);
        QCOMPARE(seen, asked);
    }

    void trayToolTipSaysMusicPlays()
    {
        PsMainWindow window;
        window.setWindowTitle(QStringLiteral("Tessavine"));
        SystemTray tray(&window, nullptr);
        // The tooltip is the window title alone, and while music plays it gains a second line with
        // the MusicPlaying text.
        QCOMPARE(tray.toolTip(), QStringLiteral("Tessavine"));
        tray.showMusicPlaying(true);
        QCOMPARE(tray.toolTip(), QStringLiteral("Tessavine\n") + text(Text::MusicPlaying));
        tray.showMusicPlaying(false);
        QCOMPARE(tray.toolTip(), QStringLiteral("Tessavine"));
    }

    // With no tray host the window could not come back once hidden: closing it quits.
    void closeQuitsWithoutTrayHost()
    {
        // Only meaningful where no tray host answers, since otherwise closing hides to the tray.
        if (SystemTray::hostAvailable())
            QSKIP("a tray host runs here");
        QTemporaryDir dir;
        engine::Log log(dir.filePath(QStringLiteral("app.log")));
        PsMainWindow window;
        SystemTray tray(&window, &log);
        QSignalSpy quits(&tray, &SystemTray::closeApp);
        window.firstShow(false);
        // Closed twice: closeApp is expected on each close, while the log below must hold the
        // no-host line only once.
        window.close();
        window.close();
        QCOMPARE(quits.count(), 2);
        QFile file(log.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).count(QStringLiteral("no system tray host")), 1);
    }
};

int main(int argc, char** argv)
{
    // A QApplication, not a QCoreApplication, because the tests create widgets and menus.
    QApplication app(argc, argv);
    TestShell test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shell.moc"
