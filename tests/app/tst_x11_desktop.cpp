/*
 * Checks the X11 desktop helpers against a real X server. The EWMH window finder must list this
 * process's own shown window under a title that InstanceChannel recognises, and must activate it
 * by pid. The XKB layout switcher must switch to a listed layout and refuse an unknown one.
 * initTestCase skips everything unless DISPLAY is set and Qt runs on xcb. main forces the
 * offscreen platform when DISPLAY is empty, so that skip can happen at all.
 */
#include "app/instance_channel.h"
#include "platform/linux/ewmh_window_finder.h"
#include "platform/linux/xkb_keyboard_layout.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

class TestX11Desktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under xvfb-run)");
    }

    void findsAndActivatesTheClientWindow()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral(u"Tessavine电竞"));
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        EwmhWindowFinder finder;
        bool found = false;
        // The window manager may list the window only some time after it is exposed, so the lookup
        // repeats for up to 5000 ms; found stays true once any pass has seen the window.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const TopLevelWindow& w : finder.topLevelWindows()) {
                    if (w.pid == QCoreApplication::applicationPid() && InstanceChannel::matchesInstanceTitle(w.title))
                        found = true;
                }
                return found;
            }(),
            5000);
        QVERIFY(InstanceChannel::activateInstanceWindow(&finder, quint64(QCoreApplication::applicationPid())));
        QVERIFY(!InstanceChannel::activateInstanceWindow(&finder, 1));
    }

    void keyboardLayouts()
    {
        XkbKeyboardLayout keyboard;
        const QStringList layouts = keyboard.layouts();
        if (layouts.isEmpty())
            QSKIP("the X server names no keyboard layouts");
        QVERIFY(keyboard.activate(layouts.first()));
        QCOMPARE(keyboard.currentLayout(), layouts.first());
        QVERIFY(!keyboard.activate(QStringLiteral("no-such-layout")));
    }
};

int main(int argc, char** argv)
{
    // Without an X server the test skips rather than failing to start.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestX11Desktop test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_desktop.moc"
