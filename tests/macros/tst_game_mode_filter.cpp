/*
 * Drives the game-mode stroke filter with fake input and checks, stroke by stroke, what it
 * consumes, passes on and asks its target to do. RecordingTarget turns target calls into short
 * texts and describe() does the same for passed strokes, so each strokes() row is one flat list to
 * compare. testMap() gives each play type its own key, so each row exercises one type. The last
 * test runs the whole loop on a thread, from fake input through the player to the fake virtual
 * device.
 */
#include "macros/device_filter.h"
#include "macros/game_mode_filter.h"
#include "macros/macro_player.h"
#include "macros/virtual_map.h"
#include "platform/vmulti_reports.h"
#include "platform/fake/fake_macro_clock.h"
#include "platform/fake/fake_input_filter.h"
#include "platform/fake/fake_virtual_input.h"

#include <QtTest>

namespace {

// Records the filter's decisions as short texts.
class RecordingTarget : public GameModeTarget {
public:
    // Logs the first action's second element, the tag set by assignment(), so each line shows
    // which mapping fired and in which phase.
    void startMacroTask(const KeyAssignment& assignment, int phase) override
    {
        events.append(QStringLiteral("start %1 phase %2").arg(assignment.actions.value(0).second).arg(phase));
    }
    void stopMacroOutput() override { events.append(QStringLiteral("stop")); }
    void switchMode(int mode) override { events.append(QStringLiteral("mode %1").arg(mode)); }
    QStringList events;
};

// Keyboard strokes come from device 1; as the E0 row shows, states 2 and 3 select the variant
// stored under flag 1.
InputStroke key(int code, int state, const QString& hwid = QString())
{
    InputStroke stroke;
    stroke.device = 1;
    stroke.code = quint16(code);
    stroke.state = quint16(state);
    stroke.hardwareId = hwid;
    return stroke;
}

// Mouse strokes come from device 11 with button bits in state; the map's KeyId {1, 10} is hit by
// 0x001 down and 0x002 up.
InputStroke mouse(int buttons, int x = 0, int y = 0)
{
    InputStroke stroke;
    stroke.device = 11;
    stroke.state = quint16(buttons);
    stroke.x = x;
    stroke.y = y;
    return stroke;
}

QString describe(const InputStroke& stroke)
{
    if (stroke.isKeyboard())
        return QStringLiteral("pass key %1/%2").arg(stroke.code).arg(stroke.state);
    return QStringLiteral("pass mouse %1 %2,%3").arg(stroke.state).arg(stroke.x).arg(stroke.y);
}

KeyAssignment assignment(int playType, const QString& tag)
{
    KeyAssignment a;
    a.playType = playType;
    a.playCount = 1;
    a.actions = { { QStringLiteral("text"), tag } };
    return a;
}

// Codes 30 to 33 carry play types 1 to 4; code 29 is mapped only under flag 1, so plain Ctrl
// strokes pass.
KeyAssignments testMap()
{
    KeyAssignments map;
    map.insert(KeyId { 30, 0 }, assignment(1, "A1"));
    map.insert(KeyId { 31, 0 }, assignment(2, "S2"));
    map.insert(KeyId { 32, 0 }, assignment(3, "D3"));
    map.insert(KeyId { 33, 0 }, assignment(4, "F4"));
    map.insert(KeyId { 29, 1 }, assignment(1, "RCTRL"));
    map.insert(KeyId { 1, 10 }, assignment(1, "LEFT"));
    return map;
}

} // namespace

// Lets QVector<InputStroke> be a QTest data column read by QFETCH.
Q_DECLARE_METATYPE(QVector<InputStroke>)

class TestGameModeFilter : public QObject {
    Q_OBJECT
private slots:
    void strokes_data()
    {
        QTest::addColumn<QVector<InputStroke>>("strokes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unmapped key and movement pass")
            << QVector<InputStroke> { key(16, 0), key(16, 1), mouse(0, 5, -3), mouse(0x400) }
            << QStringList { "pass key 16/0", "pass key 16/1", "pass mouse 0 5,-3", "pass mouse 1024 0,0" };
        // Each press-and-release pair of codes 59 and 61 yields one stop in total, and the
        // releases of 59, 61 and 62 switch to modes -1, 1 and 2.
        QTest::newRow("F1..F4: presses dropped, releases switch")
            << QVector<InputStroke> { key(59, 0), key(59, 1), key(61, 0), key(61, 1), key(62, 1), key(60, 3) }
            << QStringList { "stop", "mode -1", "stop", "mode 1", "stop", "mode 2" };
        QTest::newRow("click: start at press, release at release") << QVector<InputStroke> { key(30, 0),
            key(30, 1) } << QStringList { "stop", "start A1 phase 0", "stop", "start A1 phase 1" };
        QTest::newRow("repeat of a held key starts nothing more") << QVector<InputStroke> { key(30, 0), key(30, 0),
            key(30, 1) } << QStringList { "stop", "start A1 phase 0", "stop", "stop", "start A1 phase 1" };
        // Play type 2 starts nothing at the press; the macro starts only at the release, in phase
        // 1.
        QTest::newRow("press and release: runs after the release")
            << QVector<InputStroke> { key(31, 0), key(31, 1) } << QStringList { "stop", "stop", "start S2 phase 1" };
        // Play type 3 starts at the press, and the release only stops, with no phase-1 start.
        QTest::newRow("while held: loop stops at the release") << QVector<InputStroke> { key(32, 0),
            key(32, 1) } << QStringList { "stop", "start D3 phase 0", "stop", "stop" };
        QTest::newRow("toggle: second press ends the loop")
            << QVector<InputStroke> { key(33, 0), key(33, 1), key(33, 0), key(33, 1), key(33, 0) }
            << QStringList { "stop", "start F4 phase 0", "stop", "stop", "stop", "stop", "start F4 phase 0" };
        // Code 29 with state 0 or 1 passes; states 2 and 3 hit the KeyId {29, 1} entry, which
        // plays like a click.
        QTest::newRow("E0 variant is another key")
            << QVector<InputStroke> { key(29, 0), key(29, 2), key(29, 3), key(29, 1) }
            << QStringList { "pass key 29/0", "stop", "start RCTRL phase 0", "stop", "start RCTRL phase 1",
                   "pass key 29/1" };
        QTest::newRow("mapped left button, other buttons pass")
            << QVector<InputStroke> { mouse(0x001), mouse(0x004), mouse(0x002), mouse(0x008) }
            << QStringList { "stop", "start LEFT phase 0", "pass mouse 4 0,0", "stop", "start LEFT phase 1",
                   "pass mouse 8 0,0" };
        // A hardware id containing the lower-case marker passes unchanged, even for a mapped key
        // or a mode key.
        QTest::newRow("the virtual device's own input passes")
            << QVector<InputStroke> { key(30, 0, "HID\\tessavinevd&Col01"), key(59, 1, "x-tessavinevd-1") }
            << QStringList { "pass key 30/0", "pass key 59/1" };
        // The match is case-sensitive, so this id is filtered as ordinary input.
        QTest::newRow("upper-case id is not the virtual device")
            << QVector<InputStroke> { key(30, 0, "TESSAVINEVD") } << QStringList { "stop", "start A1 phase 0" };
    }
    void strokes()
    {
        QFETCH(QVector<InputStroke>, strokes);
        QFETCH(QStringList, expected);
        FakeInputFilter output;
        QVERIFY(output.open());
        RecordingTarget target;
        GameModeFilter filter(&output, &target);
        const KeyAssignments map = testMap();
        QStringList events;
        // Target events are appended before the strokes written for the same input, which fixes
        // that order within each expected list; only strokes written since this call are
        // described.
        for (const InputStroke& stroke : strokes) {
            const int passedBefore = output.writtenStrokes().size();
            target.events.clear();
            filter.handleStroke(stroke, map);
            events += target.events;
            for (int i = passedBefore; i < output.writtenStrokes().size(); ++i)
                events.append(describe(output.writtenStrokes().at(i)));
        }
        QCOMPARE(events, expected);
    }

    void emptyMapPassesEverythingButModeKeys()
    {
        FakeInputFilter output;
        QVERIFY(output.open());
        RecordingTarget target;
        GameModeFilter filter(&output, &target);
        for (int code = 1; code < 90; ++code) {
            filter.handleStroke(key(code, 0), {});
            filter.handleStroke(key(code, 1), {});
        }
        // Codes 1 to 89 make 89 keys; the four mode keys 59 to 62 are kept back, so 2 * 85 = 170
        // strokes pass, and each mode key stops output once.
        QCOMPARE(output.writtenStrokes().size(), 2 * (89 - 4));
        QCOMPARE(target.events.count(QStringLiteral("stop")), 4);
    }

    // The whole loop: a left click mapped to a right click plays the right button on the
    // virtual device, and the physical left press never passes.
    void loopPlaysMappedButton()
    {
        FakeInputFilter input;
        FakeVirtualInput device;
        FakeMacroClock clock;
        VirtualInputClient client(&device);
        QVERIFY(client.connectClient());
        MacroPlayer player(&client, &clock, nullptr);
        VirtualMap map([](const QString&) { return QString(); });
        QVERIFY(map.loadVirtualMap(QStringLiteral("<map><key scancode=\"1\" flag=\"10\" type=\"Mouse\" playtype=\"1\" "
                                                  "playcount=\"1\"><i value=\"单击右键()\"/></key></map>")));
        DEVICE_FILTER filter(&input, &map, &player);
        // start() blocks until the input ends, so it runs on its own thread while the test feeds
        // strokes and polls the fake device.
        std::unique_ptr<QThread> thread(QThread::create([&filter] { filter.start(); }));
        thread->start();
        input.pushStroke(mouse(0x001));
        // The mapped left press becomes a report with button value 2; QTRY_VERIFY polls until the
        // player has written it.
        QTRY_VERIFY(device.writtenReports().contains(vmulti::mouseReport(2, 0, 0, 0)));
        QTRY_VERIFY(player.isIdle());
        // Clearing here leaves only the reports caused by the release for the check below.
        device.clear();
        input.pushStroke(mouse(0x002));
        input.pushStroke(mouse(0, 7, 8));
        // Ending the input makes start() return, which the wait checks; the input is closed on the
        // way out.
        input.endInput();
        QVERIFY(thread->wait(5000));
        QTRY_VERIFY(player.isIdle());
        QVERIFY(device.writtenReports().contains(vmulti::mouseReport(0, 0, 0, 0)));
        // Only the movement passes; the left release is taken by the map and sends a report with
        // no buttons.
        QCOMPARE(input.writtenStrokes().size(), 1);
        QCOMPARE(input.writtenStrokes().at(0).x, 7);
        QVERIFY(!input.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestGameModeFilter)
#include "tst_game_mode_filter.moc"
