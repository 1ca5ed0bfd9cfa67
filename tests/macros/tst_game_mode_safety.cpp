// The ways game mode lets go of everything without a normal stop: the panic chord, a stalled
// filter loop and a failing virtual device.
#include "macros/device_filter.h"
#include "macros/filter_watchdog.h"
#include "macros/game_mode.h"
#include "macros/game_mode_filter.h"
#include "macros/panic_chord.h"
#include "game_mode_fakes.h"
#include "platform/fake/fake_input_filter.h"
#include "platform/fake/fake_macro_clock.h"
#include "platform/fake/fake_virtual_input.h"

#include <QSemaphore>
#include <QtTest>

namespace {

InputStroke key(int code, int state, const QString& hwid = QString())
{
    InputStroke stroke;
    stroke.device = 1;
    stroke.code = quint16(code);
    stroke.state = quint16(state);
    stroke.hardwareId = hwid;
    return stroke;
}

// A target whose first macro start blocks until the test lets it go: a stuck handler.
class BlockingTarget : public GameModeTarget {
public:
    void startMacroTask(const KeyAssignment&, int) override { stuck.acquire(); }
    void stopMacroOutput() override { ++stops; }
    void switchMode(int) override { }
    QSemaphore stuck;
    std::atomic<int> stops { 0 };
};

const QString MappedA = QStringLiteral(
    "<map><key scancode=\"30\" flag=\"0\" type=\"Keyboard\" playtype=\"1\" playcount=\"1\"><v value=\"b\"/></key></map>");

} // namespace

Q_DECLARE_METATYPE(InputStroke)

class TestGameModeSafety : public QObject {
    Q_OBJECT
private slots:
    void panicChord_data()
    {
        QTest::addColumn<QVector<InputStroke>>("strokes");
        QTest::addColumn<bool>("panic");
        QTest::newRow("both Ctrl keys, then Escape") << QVector<InputStroke> { key(29, 0), key(29, 2), key(1, 0) } << true;
        QTest::newRow("right Ctrl first") << QVector<InputStroke> { key(29, 2), key(29, 0), key(1, 0) } << true;
        QTest::newRow("one Ctrl key") << QVector<InputStroke> { key(29, 0), key(1, 0) } << false;
        QTest::newRow("left Ctrl let go") << QVector<InputStroke> { key(29, 0), key(29, 2), key(29, 1), key(1, 0) }
                                          << false;
        QTest::newRow("Escape released, not pressed")
            << QVector<InputStroke> { key(29, 0), key(29, 2), key(1, 1) } << false;
    }
    void panicChord()
    {
        QFETCH(QVector<InputStroke>, strokes);
        QFETCH(bool, panic);
        PanicChord chord;
        bool seen = false;
        for (const InputStroke& stroke : strokes)
            seen = chord.isPanic(stroke);
        QCOMPARE(seen, panic);
    }

    // The chord ends the loop through the emergency action: the filter closes, the strokes
    // after it stay unread, the Escape press does not pass.
    void panicChordLetsGoAtOnce()
    {
        FakeInputFilter input;
        BlockingTarget target;
        VirtualMap map([](const QString&) { return QString(); });
        DEVICE_FILTER filter(&input, &map, &target);
        QStringList reasons;
        filter.setEmergencyAction([&reasons](const QString& reason) { reasons << reason; });
        for (const InputStroke& stroke : { key(29, 0), key(29, 2), key(1, 0), key(16, 0) })
            input.pushStroke(stroke);
        filter.start();
        QCOMPARE(reasons.size(), 1);
        QVERIFY(reasons.first().contains(QLatin1String("panic chord")));
        QCOMPARE(input.writtenStrokes().size(), 2); // the two Ctrl presses
        QVERIFY(!input.isOpen());
        QCOMPARE(target.stops.load(), 1);
    }

    // A stroke stuck in its handler for more than a second trips the watchdog, which lets go
    // while the loop is still stuck.
    void stalledLoopIsLetGoByTheWatchdog()
    {
        FakeInputFilter input;
        BlockingTarget target;
        VirtualMap map([](const QString&) { return QString(); });
        QVERIFY(map.loadVirtualMap(MappedA));
        DEVICE_FILTER filter(&input, &map, &target);
        std::atomic<int> emergencies { 0 };
        QString reason;
        filter.setEmergencyAction([&](const QString& text) {
            reason = text;
            ++emergencies;
        });
        std::unique_ptr<QThread> thread(QThread::create([&filter] { filter.start(); }));
        thread->start();
        QTRY_VERIFY(input.isOpen());
        input.pushStroke(key(30, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!input.isOpen(), 30000);
        QCOMPARE(emergencies.load(), 1);
        QVERIFY(reason.contains(QLatin1String("stalled")));
        QVERIFY(thread->isRunning());
        target.stuck.release();
        QVERIFY(thread->wait(30000));
    }

    void watchdogStaysQuietWhileStrokesAreQuick()
    {
        std::atomic<int> stalls { 0 };
        FilterWatchdog watchdog([&stalls] { ++stalls; }, 50);
        for (int i = 0; i < 20; ++i) {
            watchdog.begin();
            watchdog.end();
            QThread::msleep(10);
        }
        QCOMPARE(stalls.load(), 0);
        QVERIFY(!watchdog.tripped());
    }

    // A report that is not delivered: everything is released at once, the filter lets every
    // device go and the device counts as failed.
    void failingDeviceLetsGo()
    {
        GameModeOnFakes fakes;
        FakeInputFilter& input = fakes.input;
        FakeVirtualInput& device = fakes.device;
        GameMode& gameMode = fakes.gameMode;
        QStringList& logLines = fakes.logLines;
        gameMode.start();
        QVERIFY(gameMode.GetVirtualDeviceStatus());
        QTRY_VERIFY(input.isOpen());
        QVERIFY(gameMode.loadVirtualMap(MappedA));
        device.setFailing(true);
        input.pushStroke(key(30, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!input.isOpen(), 30000);
        QVERIFY(device.emergencyReleases() >= 1);
        QVERIFY(input.emergencyReleases() >= 1);
        QVERIFY(!gameMode.GetVirtualDeviceStatus());
        QTRY_VERIFY(logLines.contains(QStringLiteral("game mode: the virtual device failed; every key and device was "
                                                     "let go")));
        gameMode.stop();
    }

    // No device could be taken: keys pass unchanged, and the log says why remapping does nothing.
    void filterThatTakesNothingSaysSo()
    {
        GameModeOnFakes fakes;
        fakes.input.setAvailable(false);
        fakes.gameMode.start();
        QTRY_VERIFY_WITH_TIMEOUT(fakes.logLines.contains(QStringLiteral("game mode: no keyboard or mouse could be taken "
                                                                  "(another program may hold them); keys and buttons "
                                                                  "pass unchanged")),
            30000);
        fakes.gameMode.stop();
    }
};

QTEST_GUILESS_MAIN(TestGameModeSafety)
#include "tst_game_mode_safety.moc"
