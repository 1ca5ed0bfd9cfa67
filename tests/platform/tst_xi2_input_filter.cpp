#include "../window/shell/desktop_session.h"
#include "platform/linux/xi2_input_filter.h"
#include "x_physical_devices.h"
#include "x_receiver.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <future>

namespace {

constexpr int KeycodeQ = 24; // evdev 16 + 8
constexpr int KeycodeRightCtrl = 105; // evdev 97 + 8
constexpr int KeycodeW = 25;
constexpr int KeycodeA = 38;

// Other tests on the same server may move the pointer meanwhile.
QStringList keysOnly(const QStringList& events)
{
    return events.filter(QRegularExpression("^(press|release) "));
}

QString describe(const InputStroke& stroke)
{
    if (stroke.isKeyboard())
        return QStringLiteral("key %1/%2").arg(stroke.code).arg(stroke.state);
    return QStringLiteral("mouse %1 %2 %3,%4").arg(stroke.state, 0, 16).arg(stroke.rolling).arg(stroke.x).arg(stroke.y);
}

} // namespace

// The XInput2 filter on the X server: what it takes, what it delivers, what it gives back.
class TestXi2InputFilter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A server of its own: no other test (nor a client of another test) takes its keyboard.
        QString why;
        if (!m_session.startServer(&why, "offscreen"))
            QSKIP(qPrintable(why));
    }

    void init()
    {
        m_receiver = std::make_unique<XReceiver>();
        QVERIFY(m_receiver->start());
        m_physical = std::make_unique<XPhysicalDevices>();
        QVERIFY(m_physical->open());
        m_filter = std::make_unique<Xi2InputFilter>();
        QVERIFY(m_filter->available());
        QVERIFY(m_filter->open());
        QVERIFY(m_physical->keyboardGrabbed());
        for (const QString& device : m_filter->grabbedDevices())
            QVERIFY2(!device.contains(QLatin1String("XTEST")), qPrintable(device));
    }

    void cleanup()
    {
        m_filter.reset();
        m_physical.reset();
        m_receiver.reset();
    }

    void keysArriveAsStrokesAndPassWhenWrittenBack()
    {
        m_physical->key(KeycodeQ, true);
        m_physical->key(KeycodeQ, false);
        m_physical->key(KeycodeRightCtrl, true);
        m_physical->key(KeycodeRightCtrl, false);
        QStringList strokes;
        QList<InputStroke> read;
        for (int i = 0; i < 4; ++i) {
            InputStroke stroke;
            QVERIFY2(receiveWithin(&stroke), qPrintable(strokes.join(", ")));
            QCOMPARE(stroke.device, 1);
            strokes << describe(stroke);
            read << stroke;
        }
        QCOMPARE(strokes, (QStringList { "key 16/0", "key 16/1", "key 29/2", "key 29/3" }));
        // Taken: nothing reached the desktop.
        QVERIFY(keysOnly(m_receiver->settle(200)).isEmpty());
        for (const InputStroke& stroke : read)
            QVERIFY(m_filter->send(stroke));
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) {
            return keysOnly(events) == QStringList { "press q", "release q", "press Control_R", "release Control_R" };
        }),
            qPrintable(m_receiver->events.join(", ")));
    }

    // The server's own mouse has three buttons: the wheel and the side buttons are written
    // back only.
    void mouseButtonsAndMovement()
    {
        m_physical->button(3, true);
        m_physical->button(3, false);
        m_physical->move(5, -3);
        QStringList strokes;
        while (strokes.size() < 3) {
            InputStroke stroke;
            QVERIFY2(receiveWithin(&stroke), qPrintable(strokes.join(", ")));
            QCOMPARE(stroke.device, 11);
            strokes << describe(stroke);
            QVERIFY(m_filter->send(stroke));
        }
        QCOMPARE(strokes, (QStringList { "mouse 4 0 0,0", "mouse 8 0 0,0", "mouse 0 0 5,-3" }));
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) {
            return events.contains("button 3 up") && events.contains("motion");
        }),
            qPrintable(m_receiver->events.join(", ")));
    }

    void wheelAndSideButtonsWrittenBack()
    {
        InputStroke stroke;
        stroke.device = 11;
        stroke.state = 0x040; // back down
        QVERIFY(m_filter->send(stroke));
        stroke.state = 0x080;
        QVERIFY(m_filter->send(stroke));
        stroke.state = 0x400; // two notches towards the user
        stroke.rolling = -240;
        QVERIFY(m_filter->send(stroke));
        stroke.state = 0x800; // tilted right
        stroke.rolling = 120;
        QVERIFY(m_filter->send(stroke));
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) {
            return events.filter(QRegularExpression("^button")) == QStringList { "button 8 down", "button 8 up",
                "button 5 down", "button 5 up", "button 5 down", "button 5 up", "button 7 down", "button 7 up" };
        }),
            qPrintable(m_receiver->events.join(", ")));
        InputStroke beyond;
        beyond.device = 1;
        beyond.code = 0x100 + 0x200; // no X keycode for it
        QVERIFY(!m_filter->send(beyond));
    }

    void xtestInputIsNeverTaken()
    {
        Display* display = m_receiver->display();
        XTestFakeKeyEvent(display, KeycodeW, True, CurrentTime);
        XTestFakeKeyEvent(display, KeycodeW, False, CurrentTime);
        XFlush(display);
        QVERIFY(m_receiver->waitFor([](const QStringList& events) { return events.contains("release w"); }));
    }

    void closeLetsGoAndReleasesWhatWasWrittenBack()
    {
        m_physical->key(KeycodeA, true);
        InputStroke stroke;
        QVERIFY(receiveWithin(&stroke));
        QVERIFY(m_filter->send(stroke));
        QVERIFY(m_receiver->waitFor([](const QStringList& events) { return events.contains("press a"); }));
        // The release is still in the physical keyboard when the filter lets go.
        auto blocked = std::async(std::launch::async, [this] {
            InputStroke next;
            return m_filter->receive(&next);
        });
        m_filter->close();
        QVERIFY(!blocked.get());
        QVERIFY(m_receiver->waitFor([](const QStringList& events) { return events.contains("release a"); }));
        QVERIFY(!m_physical->keyboardGrabbed());
        m_physical->key(KeycodeA, false);
        m_physical->key(KeycodeQ, true);
        m_physical->key(KeycodeQ, false);
        QVERIFY(m_receiver->waitFor([](const QStringList& events) { return events.contains("release q"); }));
        QVERIFY(!m_receiver->anythingHeld());
    }

    // Another program held the keyboard when the filter opened (the server lists a grabbed slave
    // as floating meanwhile): the filter takes it once it is let go.
    void keyboardHeldElsewhereIsTakenOnceLetGo()
    {
        m_filter.reset();
        QVERIFY(m_physical->holdKeyboard(true));
        Xi2InputFilter filter(60000);
        auto opening = std::async(std::launch::async, [&filter] { return filter.open(); });
        QTest::qWait(300);
        QVERIFY(m_physical->holdKeyboard(false));
        QVERIFY(opening.get());
        QVERIFY(m_physical->keyboardGrabbed());
    }

    // A keyboard the user detached from its master stays alone; the mouse is still taken.
    void keyboardFloatedByTheUserIsLeftAlone()
    {
        m_filter.reset();
        QVERIFY(m_physical->floatKeyboard(true));
        Xi2InputFilter filter(60000);
        QVERIFY(filter.open());
        QVERIFY(!m_physical->keyboardGrabbed());
        QCOMPARE(filter.grabbedDevices().size(), 1);
        filter.close();
        QVERIFY(m_physical->floatKeyboard(false));
    }

    // A keyboard that joins while the filter runs (plugged in, or attached to its master again)
    // is taken, with the first free keyboard number.
    void keyboardThatJoinsLaterIsTaken()
    {
        m_filter.reset();
        QVERIFY(m_physical->floatKeyboard(true));
        m_filter = std::make_unique<Xi2InputFilter>(60000);
        QVERIFY(m_filter->open());
        QVERIFY(!m_physical->keyboardGrabbed());
        auto reading = std::async(std::launch::async, [this] {
            InputStroke stroke;
            return m_filter->receive(&stroke) ? stroke.device : 0;
        });
        // A failed check returns early: the reader must not be left blocked.
        const auto unblock = qScopeGuard([this] { m_filter->close(); });
        QVERIFY(m_physical->floatKeyboard(false));
        // Probed seldom: each probe holds the keyboard for a moment.
        QElapsedTimer waited;
        waited.start();
        while (!m_physical->keyboardGrabbed() && waited.elapsed() < 20000)
            QTest::qWait(250);
        m_physical->key(KeycodeQ, true);
        m_physical->key(KeycodeQ, false);
        reading.wait_for(std::chrono::seconds(20));
        m_filter->close();
        QCOMPARE(reading.get(), 1);
    }

private:
    // receive() with a time limit: the filter is closed when nothing came, so the test fails
    // instead of hanging.
    bool receiveWithin(InputStroke* stroke, int timeoutMs = 10000)
    {
        auto reading = std::async(std::launch::async, [this, stroke] { return m_filter->receive(stroke); });
        if (reading.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready)
            return reading.get();
        m_filter->close();
        reading.wait();
        return false;
    }

    std::unique_ptr<XReceiver> m_receiver;
    std::unique_ptr<XPhysicalDevices> m_physical;
    std::unique_ptr<Xi2InputFilter> m_filter;
    DesktopSession m_session;
};

QTEST_GUILESS_MAIN(TestXi2InputFilter)
#include "tst_xi2_input_filter.moc"
