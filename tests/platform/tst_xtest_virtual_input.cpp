#include "../window/shell/desktop_session.h"
#include "platform/vmulti_reports.h"
#include "platform/linux/xtest_virtual_input.h"
#include "x_receiver.h"

#include <QtTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

bool contains(const QStringList& events, const QStringList& wanted)
{
    int at = 0;
    for (const QString& event : events) {
        if (at < wanted.size() && event == wanted.at(at))
            ++at;
    }
    return at == wanted.size();
}

} // namespace

// The XTest virtual device as a second X client sees it.
class TestXTestVirtualInput : public QObject {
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
        m_input = std::make_unique<XTestVirtualInput>();
        QVERIFY(m_input->open());
    }

    void cleanup()
    {
        m_input.reset();
        m_receiver.reset();
    }

    void keysAndButtonsReachAnotherClient()
    {
        QVERIFY(m_input->sendReport(vmulti::keyboardReport(0x02, { 0x04 })));
        QVERIFY(m_input->sendReport(vmulti::keyboardReport(0, {})));
        QVERIFY(m_input->sendReport(vmulti::mouseReport(0x02, 0, 0, 0)));
        QVERIFY(m_input->sendReport(vmulti::mouseReport(0x08, 0, 0, 0)));
        QVERIFY(m_input->sendReport(vmulti::mouseReport(0, 0, 0, 1)));
        QVERIFY(m_input->sendReport(vmulti::mouseReport(0, 0, 0, -1)));
        const QStringList wanted { "press Shift_L", "press a", "release Shift_L", "release a", "button 3 down",
            "button 3 up", "button 8 down", "button 8 up", "button 4 down", "button 4 up", "button 5 down",
            "button 5 up" };
        QVERIFY2(m_receiver->waitFor([&](const QStringList& events) { return contains(events, wanted); }),
            qPrintable(m_receiver->events.join(", ")));
        QVERIFY(!m_receiver->anythingHeld());
        QVERIFY(!m_input->sendReport(QByteArray(65, '\0')));
    }

    void relativeMotionAndCursor()
    {
        QVERIFY(m_input->moveCursor(100, 80));
        QTRY_COMPARE_WITH_TIMEOUT(m_receiver->pointerPosition(), QPoint(100, 80), 10000);
        // Below the acceleration threshold, so the distance is exact.
        QVERIFY(m_input->sendReport(vmulti::mouseReport(0, 3, -2, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(m_receiver->pointerPosition(), QPoint(103, 78), 10000);
    }

    void typesTextTheLayoutHasAndDoesNotHave()
    {
        const QString text = QStringLiteral(u"aZ! é€");
        QVERIFY(m_input->typeText(text));
        const QList<unsigned long> wanted { XK_a, XK_Z, XK_exclam, XK_space, XK_eacute, 0x10020ac };
        QVERIFY2(m_receiver->waitFor([&](const QStringList&) { return m_receiver->pressedKeysyms.size() >= 6; }),
            qPrintable(m_receiver->events.join(", ")));
        QCOMPARE(m_receiver->pressedKeysyms, wanted);
        QVERIFY(!m_receiver->anythingHeld());
    }

    void closeReleasesWhatIsHeld()
    {
        QVERIFY(m_input->sendReport(vmulti::keyboardReport(0, { 0x05 })));
        QVERIFY(m_input->sendReport(vmulti::mouseReport(0x01, 0, 0, 0)));
        QVERIFY(m_receiver->waitFor([](const QStringList& events) { return events.contains("button 1 down"); }));
        QVERIFY(m_receiver->anythingHeld());
        m_input->close();
        QVERIFY(m_receiver->waitFor(
            [](const QStringList& events) { return contains(events, { "release b" }) && events.contains("button 1 up"); }));
        QVERIFY(!m_receiver->anythingHeld());
        m_input->close();
    }

    void releaseNowNeedsNoXlib()
    {
        QVERIFY(m_input->sendReport(vmulti::keyboardReport(0x10, { 0x06 })));
        QVERIFY(m_input->sendReport(vmulti::mouseReport(0x04, 0, 0, 0)));
        QVERIFY(m_receiver->waitFor([](const QStringList& events) { return events.contains("button 2 down"); }));
        m_input->releaseNow();
        QVERIFY(m_receiver->waitFor([](const QStringList& events) {
            return events.contains("release c") && events.contains("release Control_R") && events.contains("button 2 up");
        }));
        QVERIFY(!m_receiver->anythingHeld());
    }

private:
    std::unique_ptr<XReceiver> m_receiver;
    std::unique_ptr<XTestVirtualInput> m_input;
    DesktopSession m_session;
};

QTEST_GUILESS_MAIN(TestXTestVirtualInput)
#include "tst_xtest_virtual_input.moc"
