/*
 * Tests commandExec by playing tasks on its own thread into a fake virtual input device, with a
 * fake clock and a fake process launcher. ExecFixture owns all of these: setTask hands over the
 * actions, play type, count, delay and phase, and taskFinished comes back queued to count finished
 * tasks. Keyboard and mouse output is compared as hex of the reports the vmulti helpers build. The
 * fake clock records each sleep, so delays are checked without any waiting, and its onSleep hook
 * lets a test act partway through a task on the executor's thread.
 */
#include "macros/command_exec.h"
#include "macros/jitter_delay.h"
#include "platform/vmulti_reports.h"
#include "platform/fake/fake_macro_clock.h"
#include "platform/fake/fake_process_launcher.h"
#include "platform/fake/fake_virtual_input.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(MacroActions)

namespace {

// A key of 0 gives a report with no keys, so kb(0) means everything is released.
QByteArray kb(quint8 modifiers, quint8 key = 0)
{
    return vmulti::keyboardReport(modifiers, key ? QVector<quint8> { key } : QVector<quint8>()).toHex();
}

QByteArray ms(quint8 buttons, qint8 x = 0, qint8 y = 0, qint8 wheel = 0)
{
    return vmulti::mouseReport(buttons, x, y, wheel).toHex();
}

// The release pair that stopOutputNow sends.
QList<QByteArray> released()
{
    return { kb(0), ms(0) };
}

// The fields mirror setTask's arguments. The defaults (type 1, count 1, no delay, phase 0) play a
// task once at the press.
struct Task {
    MacroActions actions;
    int type = 1;
    int count = 1;
    int delay = 0;
    int phase = 0;
};

} // namespace

// An executor on its own thread, playing into a fake device with a fake clock.
class ExecFixture : public QObject {
    Q_OBJECT
public:
    ExecFixture()
        : client(&device)
        , exec(&clock, &launcher)
    {
        // The device must be openable for connectClient to reach it; otherwise nothing is
        // reported, as in disconnectedDevice.
        device.setOpenable(true);
        client.connectClient();
        // The connection is queued, so finished only grows on the test thread while an event loop
        // runs, such as the one inside qWaitFor.
        connect(
            &exec, &commandExec::taskFinished, this, [this] { ++finished; }, Qt::QueuedConnection);
        thread.reset(QThread::create([this] { exec.start(); }));
        thread->start();
    }
    ~ExecFixture() override
    {
        // endLoop must come first: the thread runs start() until its loop ends, so wait alone
        // would not return.
        exec.endLoop();
        thread->wait();
    }
    // Plays a task and waits until it has finished.
    bool play(const Task& task)
    {
        // finished is read before the task is set, so play works for any number of tasks on one
        // fixture. It returns false if none finishes within 5 seconds.
        const int before = finished;
        exec.setTask(&client, task.actions, task.type, task.count, task.delay, 0, task.phase);
        return QTest::qWaitFor([&] { return finished > before; }, 5000);
    }
    QList<QByteArray> reports() const
    {
        QList<QByteArray> hex;
        for (const QByteArray& report : device.writtenReports())
            hex.append(report.toHex());
        return hex;
    }

    FakeMacroClock clock;
    FakeVirtualInput device;
    FakeProcessLauncher launcher;
    VirtualInputClient client;
    commandExec exec;
    std::unique_ptr<QThread> thread;
    int finished = 0;
};

class TestCommandExec : public QObject {
    Q_OBJECT
private slots:
    void reports_data()
    {
        QTest::addColumn<MacroActions>("actions");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::newRow("left shift is a modifier")
            << MacroActions { { "KeybroadDown", "E1" } } << 1 << 0 << QList<QByteArray> { kb(0x02) };
        QTest::newRow("right shift is a key")
            << MacroActions { { "KeybroadDown", "E5" } } << 1 << 0 << QList<QByteArray> { kb(0, 0xE5) };
        QTest::newRow("key up") << MacroActions { { "KeybroadUp", "04" } } << 1 << 0 << QList<QByteArray> { kb(0) };
        // Play type 2 presses Ctrl and C together, lets go of C, then lets go of everything.
        QTest::newRow("ctrl+c") << MacroActions { { "keyboard", "E0,06" } } << 2 << 0
                                << QList<QByteArray> { kb(0x01, 0x06), kb(0x01), kb(0) };
        QTest::newRow("ctrl+c is played at the press of a click")
            << MacroActions { { "keyboard", "E0,06" } } << 1 << 0
            << QList<QByteArray> { kb(0x01, 0x06), kb(0x01), kb(0) };
        QTest::newRow("and not again at its release")
            << MacroActions { { "keyboard", "E0,06" } } << 1 << 1 << QList<QByteArray> {};
        QTest::newRow("trailing comma: empty key")
            << MacroActions { { "keyboard", "06," } } << 2 << 0 << QList<QByteArray> { kb(0, 0), kb(0), kb(0) };
        QTest::newRow("click key pressed at the press")
            << MacroActions { { "keyboard", "04" } } << 1 << 0 << QList<QByteArray> { kb(0, 0x04) };
        QTest::newRow("click key released at the release")
            << MacroActions { { "keyboard", "04" } } << 1 << 1 << QList<QByteArray> { kb(0) };
        QTest::newRow("key tapped for play type 4")
            << MacroActions { { "keyboard", "04" } } << 2 << 0 << QList<QByteArray> { kb(0, 0x04), kb(0) };
        QTest::newRow("mouse click, play type 2")
            << MacroActions { { "mouse", "2" } } << 2 << 0 << QList<QByteArray> { ms(2), ms(0) };
        QTest::newRow("mouse down at the press")
            << MacroActions { { "mouse", "2" } } << 1 << 0 << QList<QByteArray> { ms(2) };
        QTest::newRow("mouse down and up") << MacroActions { { "MouseDown", "1" }, { "MouseUp", "1" } } << 1 << 0
                                           << QList<QByteArray> { ms(1), ms(0) };
        QTest::newRow("relative move is mirrored")
            << MacroActions { { "RelativeXY", "10,-5" } } << 1 << 0 << QList<QByteArray> { ms(0, -10, 5) };
        QTest::newRow("wheel up and down") << MacroActions { { "WheelUp", "3" }, { "WheelDown", "2" } } << 1 << 0
                                           << QList<QByteArray> { ms(0, 0, 0, 3), ms(0, 0, 0, -2) };
        QTest::newRow("unparsed key is an empty report")
            << MacroActions { { "KeybroadDown", "zz" } } << 1 << 0 << QList<QByteArray> { kb(0) };
        // A type-1, phase-1 task with a KeybroadDown first is refused outright; the branch in
        // reports handles this.
        QTest::newRow("release of a click that is not a click")
            << MacroActions { { "KeybroadDown", "04" } } << 1 << 1 << QList<QByteArray> {};
        QTest::newRow("unknown kind") << MacroActions { { "Media", "play" } } << 1 << 0 << QList<QByteArray> {};
    }
    void reports()
    {
        QFETCH(MacroActions, actions);
        QFETCH(int, type);
        QFETCH(int, phase);
        QFETCH(QList<QByteArray>, expected);
        ExecFixture f;
        // Refused tasks never emit taskFinished, so play would wait its full 5 seconds and fail.
        // The task is set directly instead, and the test checks that nothing finished after 50 ms.
        if (type == 1 && phase == 1 && !(actions.first().first == "mouse" || actions.first().first == "keyboard")) {
            // Refused: nothing plays, nothing finishes.
            f.exec.setTask(&f.client, actions, type, 1, 0, 0, phase);
            QTest::qWait(50);
            QCOMPARE(f.finished, 0);
        } else {
            QVERIFY(f.play({ actions, type, 1, 0, phase }));
        }
        QCOMPARE(f.reports(), expected);
    }

    // Three runs of A held for the delay, the play delay after each run.
    void clickRunsAndGaps()
    {
        ExecFixture f;
        // Count 3 and play delay 100: each run presses A, sleeps about 20, releases A, then sleeps
        // the play delay.
        QVERIFY(f.play({ { { "KeybroadDown", "04" }, { "DelayTime", "20" }, { "KeybroadUp", "04" } }, 1, 3, 100 }));
        QCOMPARE(f.reports(), (QList<QByteArray> { kb(0, 4), kb(0), kb(0, 4), kb(0), kb(0, 4), kb(0) }));
        const QVector<double> sleeps = f.clock.sleeps();
        QCOMPARE(sleeps.size(), 6);
        for (int i = 0; i < 6; i += 2) {
            // Even sleeps are the jittered DelayTime of 20, allowed ±3. Odd sleeps are the play
            // delay, which must be exactly 100.
            QVERIFY2(qAbs(sleeps[i] - 20) <= 3, qPrintable(QString::number(sleeps[i])));
            QCOMPARE(sleeps[i + 1], 100.0);
        }
    }

    void keyboardGapsAreJittered()
    {
        ExecFixture f;
        QVERIFY(f.play({ { { "keyboard", "E0,06" } }, 2, 1, 0 }));
        const QVector<double> sleeps = f.clock.sleeps();
        QVERIFY(sleeps.size() >= 2);
        // The gaps between a combination's reports are about 10 ms, jittered by up to 3 either
        // way.
        QVERIFY(qAbs(sleeps[0] - 10) <= 3);
        QVERIFY(qAbs(sleeps[1] - 10) <= 3);
    }

    void negativeDelaySleepsOne()
    {
        ExecFixture f;
        // A negative DelayTime still sleeps, for 1 ms.
        QVERIFY(f.play({ { { "DelayTime", "-10" } }, 1, 1, 0 }));
        QCOMPARE(f.clock.sleeps().value(0), 1.0);
    }

    void jitter_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("timeOfDay");
        QTest::newRow("even") << 20 << 45296122;
        QTest::newRow("odd") << 20 << 45296123;
        QTest::newRow("zero") << 0 << 1000;
        QTest::newRow("midnight") << 50 << 0;
    }
    void jitter()
    {
        QFETCH(int, ms);
        QFETCH(int, timeOfDay);
        const int delay = jitterDelay(ms, timeOfDay);
        // An even time of day never shortens the delay and an odd one never lengthens it; both
        // stay within 3 ms, and the lower bound is clamped at 0.
        QVERIFY(delay >= qMax(0, ms - 3) && delay <= ms + 3);
        if (timeOfDay % 2 == 0)
            QVERIFY(delay >= ms);
        else
            QVERIFY(delay <= ms);
        // The same inputs give the same delay, so the jitter depends only on its arguments.
        QCOMPARE(jitterDelay(ms, timeOfDay), delay);
        // timeOfDay | 1 forces an odd time; a negative delay then comes out as 1.
        QCOMPARE(jitterDelay(-10, timeOfDay | 1), 1);
    }

    // A loop without delays pauses a minimum time per run, and plays nothing for a "mouse" action.
    void loopWithoutDelayPauses()
    {
        ExecFixture f;
        int runs = 0;
        // onSleep runs on the executor's thread, so the loop is stopped from inside its fifth
        // pause.
        f.clock.onSleep = [&](double) {
            if (++runs == 5)
                f.exec.stopOutputNow();
        };
        QVERIFY(f.play({ { { "mouse", "2" } }, 3, 1, 0 }));
        const QVector<double> sleeps = f.clock.sleeps();
        QCOMPARE(sleeps.size(), 5);
        for (double sleep : sleeps)
            QCOMPARE(sleep, double(commandExec::MinimumRunPeriodMs));
        // The loop sent nothing for "mouse"; the only reports are the release pair from
        // stopOutputNow.
        QCOMPARE(f.reports(), released());
    }

    // A new task stops a looping one, releases everything, then plays.
    void newTaskStopsLoop()
    {
        ExecFixture f;
        // The counter is atomic because onSleep runs on the executor's thread.
        std::atomic<int> sleeps { 0 };
        f.clock.onSleep = [&](double) {
            if (++sleeps == 3)
                f.exec.setTask(&f.client, { { "KeybroadDown", "05" } }, 1, 1, 0, 0, 0);
        };
        const int before = f.finished;
        f.exec.setTask(&f.client, { { "KeybroadDown", "04" }, { "DelayTime", "30" } }, 3, 1, 0, 0, 0);
        // Both the stopped loop and the new task report finishing.
        QTRY_COMPARE(f.finished, before + 2);
        const QList<QByteArray> reports = f.reports();
        // The run ends with A pressed; then A is let go, the keyboard and mouse are released, and
        // only then is B (05) pressed.
        const QList<QByteArray> tail = { kb(0, 4), kb(0), ms(0), kb(0, 5) };
        QCOMPARE(reports.mid(reports.size() - tail.size()), tail);
        QVERIFY(f.exec.isIdle());
    }

    void switchCustom()
    {
        ExecFixture f;
        // This character is passed to SwitchCustom and StopCustom.
        const QString ffff(QChar(0xFFFF));
        // SwitchCustom turns output off: neither this task's key nor the whole next task reports
        // anything.
        QVERIFY(f.play({ { { "SwitchCustom", ffff }, { "KeybroadDown", "04" } }, 1, 1, 0 }));
        QVERIFY(f.play({ { { "KeybroadDown", "05" }, { "keyboard", "E0,06" } }, 1, 1, 0 }));
        QCOMPARE(f.reports(), QList<QByteArray> {});
        // Stopping still releases while disabled.
        QVERIFY(f.play({ { { "StopCustom", ffff } }, 1, 1, 0 }));
        QCOMPARE(f.reports(), released());
        // Clearing the device leaves only what the next task sends.
        f.device.clear();
        // A second SwitchCustom turns output back on, so the key in the same task is reported.
        QVERIFY(f.play({ { { "SwitchCustom", ffff }, { "KeybroadDown", "06" } }, 1, 1, 0 }));
        QCOMPARE(f.reports(), QList<QByteArray> { kb(0, 6) });
    }

    void programsAndPointer()
    {
        ExecFixture f;
        // The spaces around the AbsoluteXY numbers are accepted. "Notepad" is not a known program
        // name and is opened as a file URL instead.
        QVERIFY(f.play({ { { "shortcut", "calculatrice" }, { "shortcut", "Notepad" }, { "shortcut", "mail" },
                             { "AbsoluteXY", " 812 , 430" }, { "text", "héllo" } },
            1, 1, 0 }));
        // Which programs start depends on what this machine has installed (tst_shortcut_program has the table).
        for (const FakeProcessLauncher::Started& started : f.launcher.started())
            QVERIFY2(started.program.contains("calc") || started.program.endsWith("/xdg-email"),
                qPrintable(started.program));
        QCOMPARE(f.launcher.openedUrls(), QVector<QUrl> { QUrl("file:///Notepad") });
        QCOMPARE(f.device.cursorMoves(), QVector<QPoint> { QPoint(812, 430) });
        QCOMPARE(f.device.typedTexts(), QStringList { "héllo" });
    }

    // Without a connected device nothing is reported, and the rest still happens.
    void disconnectedDevice()
    {
        ExecFixture f;
        // The client was connected by the fixture, so this disconnects it again.
        f.client.disconnectClient();
        // Clearing removes any reports written while connected.
        f.device.clear();
        QVERIFY(f.play({ { { "KeybroadDown", "04" }, { "DelayTime", "20" }, { "text", "x" } }, 1, 1, 0 }));
        QCOMPARE(f.reports(), QList<QByteArray> {});
        QCOMPARE(f.device.typedTexts(), QStringList { "x" });
        // Time still passes while disconnected: two sleeps are recorded for this task.
        QCOMPARE(f.clock.sleeps().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCommandExec)
#include "tst_command_exec.moc"
