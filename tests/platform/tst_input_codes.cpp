/*
 * Checks the Linux input-code tables and the HID report state that uses them. One set of tests
 * covers HID keyboard usages to evdev codes, evdev codes to scan-code set 1 and back, and report
 * button bits to X buttons and down flags. The other set builds keyboard and mouse reports with
 * the vmulti helpers and feeds them in order to one HidReportState through apply(). It then
 * compares the transitions the state reports to an InputTransitionSink, including releaseAll() for
 * whatever is still held.
 */
#include "platform/vmulti_reports.h"
#include "platform/linux/hid_report_state.h"
#include "platform/linux/input_codes.h"

#include <QtTest>

namespace {

// Records each transition as one line of text in arrival order, so a test compares the whole
// sequence, order of keys, buttons, motion and wheel included.
class RecordingSink : public InputTransitionSink {
public:
    void key(int code, bool down) override { events << QStringLiteral("key %1 %2").arg(code).arg(down ? "down" : "up"); }
    void button(int bit, bool down) override
    {
        events << QStringLiteral("button %1 %2").arg(bit).arg(down ? "down" : "up");
    }
    void motion(int dx, int dy) override { events << QStringLiteral("move %1,%2").arg(dx).arg(dy); }
    void wheel(int notches) override { events << QStringLiteral("wheel %1").arg(notches); }
    QStringList events;
};

} // namespace

class TestInputCodes : public QObject {
    Q_OBJECT
private slots:
    void usages_data()
    {
        QTest::addColumn<int>("usage");
        QTest::addColumn<int>("evdev");
        // Letters follow usage order but evdev codes follow the keyboard's rows, so a gives 30
        // while z gives 44.
        QTest::newRow("a") << 0x04 << 30;
        QTest::newRow("z") << 0x1D << 44;
        QTest::newRow("1") << 0x1E << 2;
        QTest::newRow("0") << 0x27 << 11;
        QTest::newRow("enter") << 0x28 << 28;
        QTest::newRow("escape") << 0x29 << 1;
        QTest::newRow("space") << 0x2C << 57;
        QTest::newRow("F1") << 0x3A << 59;
        QTest::newRow("F12") << 0x45 << 88;
        QTest::newRow("right arrow") << 0x4F << 106;
        QTest::newRow("up arrow") << 0x52 << 103;
        QTest::newRow("keypad enter") << 0x58 << 96;
        QTest::newRow("non-US backslash") << 0x64 << 86;
        QTest::newRow("F24") << 0x73 << 194;
        QTest::newRow("left ctrl") << 0xE0 << 29;
        QTest::newRow("right meta") << 0xE7 << 126;
        // Usage 0x00 and the reserved 0xA5 have no key and are expected to give 0.
        QTest::newRow("no key") << 0x00 << 0;
        QTest::newRow("reserved") << 0xA5 << 0;
    }
    void usages()
    {
        QFETCH(int, usage);
        QFETCH(int, evdev);
        QCOMPARE(inputcodes::evdevFromHidUsage(quint8(usage)), evdev);
    }

    void setOne_data()
    {
        QTest::addColumn<int>("evdev");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("e0");
        // The e0 column is the extended prefix. Right ctrl shares code 29 with left ctrl and
        // differs only by e0 being true.
        QTest::newRow("A") << 30 << 30 << false;
        QTest::newRow("F1") << 59 << 59 << false;
        QTest::newRow("left ctrl") << 29 << 29 << false;
        QTest::newRow("right ctrl") << 97 << 29 << true;
        QTest::newRow("right alt") << 100 << 0x38 << true;
        QTest::newRow("delete") << 111 << 0x53 << true;
        QTest::newRow("keypad enter") << 96 << 0x1C << true;
        QTest::newRow("left meta") << 125 << 0x5B << true;
        // An evdev code with no set-1 code comes back as 0x100 plus the evdev code (183 gives 439)
        // with e0 false, and it still maps back to 183.
        QTest::newRow("F13, no set-1 code") << 183 << 0x100 + 183 << false;
    }
    void setOne()
    {
        QFETCH(int, evdev);
        QFETCH(int, code);
        QFETCH(bool, e0);
        const inputcodes::SetOneKey key = inputcodes::setOneFromEvdev(evdev);
        QCOMPARE(int(key.code), code);
        QCOMPARE(key.e0, e0);
        QCOMPARE(inputcodes::evdevFromSetOne(key.code, key.e0), evdev);
    }

    void everyKeyRoundTrips()
    {
        // Every evdev code from 1 to 0x1FF must survive the trip to set 1 and back, including
        // those carried by the 0x100 offset.
        for (int evdev = 1; evdev < 0x200; ++evdev) {
            const inputcodes::SetOneKey key = inputcodes::setOneFromEvdev(evdev);
            QCOMPARE(inputcodes::evdevFromSetOne(key.code, key.e0), evdev);
        }
        // An extended code that no evdev key maps to gives 0.
        QCOMPARE(inputcodes::evdevFromSetOne(0x20, true), 0);
    }

    void buttons()
    {
        // Both arrays are indexed by report bit. Bits 1 and 2 map to X buttons 3 and 2, swapped
        // against X's numbering. Each down flag is 1 shifted left by twice the bit, so bit 2 gives
        // 0x010.
        const int xButtons[] = { 1, 3, 2, 8, 9 };
        const quint16 downFlags[] = { 0x001, 0x004, 0x010, 0x040, 0x100 };
        for (int bit = 0; bit < inputcodes::ReportButtonCount; ++bit) {
            QCOMPARE(inputcodes::xButtonFromReportBit(bit), xButtons[bit]);
            QCOMPARE(inputcodes::reportBitFromXButton(xButtons[bit]), bit);
            QCOMPARE(inputcodes::downFlagFromReportBit(bit), downFlags[bit]);
        }
        // X button 4 has no report bit and gives -1.
        QCOMPARE(inputcodes::reportBitFromXButton(4), -1);
    }

    void reportsBecomeTransitions_data()
    {
        QTest::addColumn<QVector<QByteArray>>("reports");
        QTest::addColumn<QStringList>("events");
        // Modifier byte 0x01 comes out as key 29 before usage 0x06 as key 46. On the all-up report
        // the releases keep the same order, modifiers first.
        QTest::newRow("ctrl+c, then all up")
            << QVector<QByteArray> { vmulti::keyboardReport(0x01, { 0x06 }), vmulti::keyboardReport(0, {}) }
            << QStringList { "key 29 down", "key 46 down", "key 29 up", "key 46 up" };
        // Only the change is reported: a held key is not pressed again when b is added.
        QTest::newRow("a held while b is added, then a let go")
            << QVector<QByteArray> { vmulti::keyboardReport(0, { 0x04 }), vmulti::keyboardReport(0, { 0x04, 0x05 }),
                   vmulti::keyboardReport(0, { 0x05 }) }
            << QStringList { "key 30 down", "key 48 down", "key 30 up" };
        // Within one report the button change comes before the motion. In the second report the
        // release comes before the wheel.
        QTest::newRow("right button with movement and wheel")
            << QVector<QByteArray> { vmulti::mouseReport(0x02, 10, -5, 0), vmulti::mouseReport(0x00, 0, 0, -2) }
            << QStringList { "button 1 down", "move 10,-5", "button 1 up", "wheel -2" };
        // When one report swaps button bit 0 for bit 3, the release is emitted before the new
        // press.
        QTest::newRow("left to side button: release first")
            << QVector<QByteArray> { vmulti::mouseReport(0x01, 0, 0, 0), vmulti::mouseReport(0x08, 0, 0, 0) }
            << QStringList { "button 0 down", "button 0 up", "button 3 down" };
        // A 65-byte report of zeros is expected to produce no events at all.
        QTest::newRow("malformed changes nothing") << QVector<QByteArray> { QByteArray(65, '\0') } << QStringList {};
    }
    void reportsBecomeTransitions()
    {
        QFETCH(QVector<QByteArray>, reports);
        QFETCH(QStringList, events);
        // A fresh state for each row, so keys held at the end of one row do not carry into the
        // next.
        HidReportState state;
        RecordingSink sink;
        for (const QByteArray& report : reports)
            state.apply(report, sink);
        QCOMPARE(sink.events, events);
    }

    void releaseAllLetsGoOfWhatIsHeld()
    {
        HidReportState state;
        RecordingSink sink;
        // Modifier 0x02 holds key 42, and mouse bits 0x05 hold buttons 0 and 2.
        state.apply(vmulti::keyboardReport(0x02, { 0x04 }), sink);
        state.apply(vmulti::mouseReport(0x05, 0, 0, 0), sink);
        QVERIFY(state.holdsAnything());
        sink.events.clear();
        state.releaseAll(sink);
        // Keys are released before buttons, and modifiers before the other keys.
        QCOMPARE(sink.events, (QStringList { "key 42 up", "key 30 up", "button 0 up", "button 2 up" }));
        QVERIFY(!state.holdsAnything());
        sink.events.clear();
        // The first releaseAll left nothing held, so a second one emits nothing.
        state.releaseAll(sink);
        QVERIFY(sink.events.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInputCodes)
#include "tst_input_codes.moc"
