#include "../window/shell/desktop_session.h"
#include "platform/linux/xi2_mouse_hook.h"
#include "x_physical_devices.h"
#include "x_receiver.h"

#include <QRegularExpression>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// Clicks through XTest at a screen position.
class Clicker {
public:
    Clicker() : m_display(XOpenDisplay(nullptr)) { }
    ~Clicker()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool valid() const { return m_display != nullptr; }
    void click(int x, int y, unsigned button)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

int entries(const QString& track)
{
    return track.count(QLatin1Char(';'));
}

} // namespace

class TestXi2MouseHook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A server of its own: no other test (nor a client of another test) takes its keyboard.
        QString why;
        if (!m_session.startServer(&why, "offscreen"))
            QSKIP(qPrintable(why));
    }

    void leftReleasesInClickOrder()
    {
        Clicker clicker;
        QVERIFY(clicker.valid());
        Xi2MouseHook hook;
        QVERIFY(hook.startTrack());
        QVERIFY(hook.recording());
        // The position is read when the release is handled, so each click waits for its entry.
        clicker.click(812, 430, 1);
        QTRY_COMPARE_WITH_TIMEOUT(entries(hook.track()), 1, 10000);
        clicker.click(40, 50, 3); // right: nothing
        clicker.click(41, 51, 4); // wheel: nothing
        clicker.click(20, 30, 1);
        QTRY_COMPARE_WITH_TIMEOUT(entries(hook.track()), 2, 10000);
        const QString track = hook.stopTrack();
        QVERIFY(!hook.recording());
        const QRegularExpression shape(QStringLiteral("^x:812,y:430Time:\\d+;x:20,y:30Time:\\d+;$"));
        QVERIFY2(shape.match(track).hasMatch(), qPrintable(track));
        const int time = track.section(QStringLiteral("Time:"), 1, 1).section(QLatin1Char(';'), 0, 0).toInt();
        QVERIFY(time >= 0 && time < 24 * 3600 * 1000);

        // Not recording: nothing is added; a new start keeps what was recorded.
        clicker.click(5, 6, 1);
        QVERIFY(hook.startTrack());
        QVERIFY(hook.startTrack()); // a second start replaces the first
        clicker.click(7, 8, 1);
        QTRY_COMPARE_WITH_TIMEOUT(entries(hook.track()), 3, 10000);
        QVERIFY(hook.stopTrack().endsWith(QLatin1String(";")));
        QVERIFY(!hook.track().contains(QLatin1String("x:5,y:6")));
        QCOMPARE(hook.stopTrack(), hook.track());
    }

    // A click of the "physical" mouse counts once, also when the game-mode filter is not there.
    void physicalClickCountsOnce()
    {
        XPhysicalDevices physical;
        QVERIFY(physical.open());
        Xi2MouseHook hook;
        QVERIFY(hook.startTrack());
        physical.button(1, true);
        physical.button(1, false);
        QTRY_COMPARE_WITH_TIMEOUT(entries(hook.track()), 1, 10000);
        QTest::qWait(200);
        QCOMPARE(entries(hook.stopTrack()), 1);
    }

private:
    DesktopSession m_session;
};

QTEST_GUILESS_MAIN(TestXi2MouseHook)
#include "tst_xi2_mouse_hook.moc"
