/*
 * Plays macro action lists through an output client in a loop of its own. setTask stores the
 * newest task under m_mutex and wakes start, which copies it to m_run and plays it with the lock
 * released, so a new task can arrive meanwhile. m_stopRequested cuts a run short and wakes the
 * clock's sleeps. Play type 1 presses on phase 0 and releases on phase 1, type 2 repeats playCount
 * times, and types 3 and 4 repeat until stopped.
 */
#include "macros/command_exec.h"

#include "macros/jitter_delay.h"
#include "macros/shortcut_program.h"
#include "platform/macro_clock.h"
#include "platform/process_launcher.h"

#include <QStandardPaths>

namespace {

// A hexadecimal text; what does not parse reads as 0.
uint hexValue(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    return ok ? value : 0;
}

int decimalValue(const QString& text)
{
    // Surrounding spaces are allowed: " 25 " gives 25.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The modifier bit of a modifier usage 0xE0..0xE7; 0 for any other usage.
quint8 modifierBit(uint usage)
{
    // 0xE0 gives 0x01 and 0xE7 gives 0x80.
    return usage >= 0xE0 && usage <= 0xE7 ? quint8(1u << (usage - 0xE0)) : 0;
}

// "x,y": split at the first comma, both parts trimmed and decimal.
QPair<int, int> coordinates(const QString& value)
{
    // "10, -5" gives (10, -5); a value without a comma gives (value, 0).
    const int comma = value.indexOf(QLatin1Char(','));
    if (comma < 0)
        return { decimalValue(value), 0 };
    return { decimalValue(value.left(comma)), decimalValue(value.mid(comma + 1)) };
}

bool isClickKind(const MacroActions& actions)
{
    return !actions.isEmpty()
        && (actions.first().first == QLatin1String("mouse") || actions.first().first == QLatin1String("keyboard"));
}

} // namespace

commandExec::commandExec(MacroClock* clock, ProcessLauncher* launcher, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_launcher(launcher)
{
    qRegisterMetaType<pvmulti_client>();
}

commandExec::~commandExec()
{
    endLoop();
}

void commandExec::setTask(pvmulti_client client, const MacroActions& actions, int playType, int playCount,
    int playDelay, int reserved, int phase)
{
    // The release phase only matters for click lists; any other release is ignored, and the
    // running task keeps going.
    if (playType == 1 && phase == 1 && !isClickKind(actions))
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_task = Task { client, actions, playType, playCount, playDelay, reserved, phase };
        m_taskPending = true;
    }
    // m_stopRequested is false only while a run plays, so a running task is stopped and its keys
    // released before the new one plays.
    if (!m_stopRequested)
        stopOutputNow();
    m_taskArrived.wakeAll();
}

void commandExec::stopOutputNow()
{
    m_stopRequested = true;
    m_clock->wake();
    // Releases on the client of the task last set, which setTask may already have replaced.
    if (pvmulti_client target = client())
        target->releaseAll();
    emit logLine(QStringLiteral("stopOutputNow==========================="));
}

void commandExec::endLoop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_quit = true;
    }
    m_stopRequested = true;
    m_clock->wake();
    m_taskArrived.wakeAll();
}

bool commandExec::isIdle() const
{
    QMutexLocker lock(&m_mutex);
    return !m_running && !m_taskPending;
}

void commandExec::onStopOutput(bool stop)
{
    // Only true acts; the flag is cleared only when the next task starts.
    if (stop) {
        m_stopRequested = true;
        m_clock->wake();
    }
}

pvmulti_client commandExec::client() const
{
    QMutexLocker lock(&m_mutex);
    return m_task.client;
}

void commandExec::start()
{
    emit logLine(QStringLiteral("start PASS....."));
    QMutexLocker lock(&m_mutex);
    while (true) {
        // Waits first, so a loop started without a task plays nothing.
        if (!m_taskPending && !m_quit) {
            while (!m_taskPending && !m_quit)
                m_taskArrived.wait(&m_mutex);
            emit logLine(QStringLiteral("WAIT PASS....."));
        }
        // Quitting wins over a pending task, which is dropped.
        if (m_quit)
            break;
        m_stopRequested = false;
        m_taskPending = false;
        m_running = true;
        // Copied so that setTask can replace m_task while this run plays.
        m_run = m_task;
        lock.unlock();
        runTask();
        // Marks that no output is running, so a later setTask skips stopOutputNow; a task that is
        // already pending starts on the next pass without waiting.
        m_stopRequested = true;
        emit taskFinished(m_run.client);
        lock.relock();
        m_running = false;
    }
}

void commandExec::runTask()
{
    if (m_run.actions.isEmpty())
        return;
    switch (m_run.playType) {
    case 1:
        // On phase 1 only click lists play; phase 0 falls through and is played playCount times,
        // as type 2 is.
        if (m_run.phase == 1) {
            if (isClickKind(m_run.actions))
                executeCommand();
            return;
        }
        Q_FALLTHROUGH();
    case 2:
        for (int run = 0; run < m_run.playCount; ++run) {
            // Stopping between runs also releases whatever the client holds.
            if (m_stopRequested) {
                stopOutputNow();
                return;
            }
            const double runStart = m_clock->nowMs();
            executeCommand();
            pauseAfterRun(runStart);
        }
        return;
    case 3:
    case 4:
        while (!m_stopRequested) {
            const double runStart = m_clock->nowMs();
            executeCommand();
            pauseAfterRun(runStart);
        }
        return;
    default:
        return;
    }
}

void commandExec::executeCommand()
{
    for (const MacroAction& action : qAsConst(m_run.actions)) {
        if (m_stopRequested) {
            stopOutputNow();
            return;
        }
        executeAction(action.first, action.second);
    }
}

bool commandExec::sleepMs(double ms)
{
    if (m_stopRequested)
        return false;
    // Negative waits become zero; returns false at once when a stop was already requested.
    return m_clock->sleepUntil(m_clock->nowMs() + qMax(0.0, ms), m_stopRequested);
}

bool commandExec::pauseAfterRun(double runStart)
{
    const double afterDelay = m_clock->nowMs() + qMax(0, m_run.playDelay);
    // The next run starts no sooner than playDelay after this one ends and MinimumRunPeriodMs
    // after it began. Start 100, end 103 and delay 20 give 123 when that is the later of the two.
    const double deadline = qMax(afterDelay, runStart + MinimumRunPeriodMs);
    if (m_stopRequested)
        return false;
    return m_clock->sleepUntil(deadline, m_stopRequested);
}

void commandExec::executeAction(const QString& kind, const QString& value)
{
    // The toggle runs even while disabled, so SwitchCustom alone turns custom output back on.
    if (kind == QLatin1String("SwitchCustom"))
        m_customEnabled = !m_customEnabled;
    else if (kind == QLatin1String("StopCustom"))
        stopOutputNow();
    if (!m_customEnabled)
        return;

    pvmulti_client out = m_run.client;
    const auto sendKeyboard = [out](quint8 modifiers, uint key) {
        if (out)
            out->sendKeyboard(modifiers, key ? QVector<quint8> { quint8(key) } : QVector<quint8>());
    };
    const auto sendMouse = [out](uint buttons, int x, int y, int wheel) {
        if (out)
            out->sendMouse(quint8(buttons), qint8(quint8(x)), qint8(quint8(y)), qint8(quint8(wheel)));
    };

    if (kind == QLatin1String("KeybroadDown")) {
        // E0..E3 are sent as a modifier bit with no key (E1 gives 0x02); every other code, E4..E7
        // included, is sent as a key.
        if (value == QLatin1String("E0") || value == QLatin1String("E1") || value == QLatin1String("E2")
            || value == QLatin1String("E3"))
            sendKeyboard(modifierBit(hexValue(value)), 0);
        else
            sendKeyboard(0, hexValue(value));
    } else if (kind == QLatin1String("KeybroadUp")) {
        sendKeyboard(0, 0);
    } else if (kind == QLatin1String("DelayTime")) {
        sleepMs(jitterDelay(decimalValue(value), m_clock->timeOfDayMs()));
    } else if (kind == QLatin1String("MouseDown")) {
        sendMouse(hexValue(value) & 0xFF, 0, 0, 0);
    } else if (kind == QLatin1String("MouseUp")) {
        sendMouse(0, 0, 0, 0);
    } else if (kind == QLatin1String("AbsoluteXY")) {
        const QPair<int, int> at = coordinates(value);
        if (out)
            out->moveCursor(at.first, at.second);
    } else if (kind == QLatin1String("RelativeXY")) {
        const QPair<int, int> by = coordinates(value);
        // Both offsets are negated: "5,3" moves by -5 and -3.
        sendMouse(0, -by.first, -by.second, 0);
    } else if (kind == QLatin1String("WheelUp")) {
        sendMouse(0, 0, 0, int(hexValue(value) & 0xFF));
    } else if (kind == QLatin1String("WheelDown")) {
        // Down turns the wheel the other way from up.
        sendMouse(0, 0, 0, -int(hexValue(value) & 0xFF));
    } else if (kind == QLatin1String("shortcut")) {
        launch(value);
    } else if (kind == QLatin1String("keyboard")) {
        keyCombination(value);
    } else if (kind == QLatin1String("mouse")) {
        mouseClick(value);
    } else if (kind == QLatin1String("text")) {
        if (out)
            out->typeText(value);
    }
}

void commandExec::keyCombination(const QString& value)
{
    pvmulti_client out = m_run.client;
    if (!out)
        return;
    const auto keys = [](uint key) { return key ? QVector<quint8> { quint8(key) } : QVector<quint8>(); };
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() >= 2) {
        // A combination is played whole at the press; its release has nothing left to release.
        if (m_run.playType == 1 && m_run.phase == 1)
            return;
        // "E1,04" presses key 0x04 with modifier 0x02, releases the key after about 10 ms, then
        // the modifier about 10 ms later.
        const quint8 modifiers = modifierBit(hexValue(parts.at(0)));
        const uint key = hexValue(parts.at(1));
        out->sendKeyboard(modifiers, keys(key));
        sleepMs(jitterDelay(10, m_clock->timeOfDayMs()));
        out->sendKeyboard(modifiers, {});
        sleepMs(jitterDelay(10, m_clock->timeOfDayMs()));
        out->sendKeyboard(0, {});
        return;
    }
    const uint key = hexValue(value);
    // Type 1 presses on phase 0 and releases on phase 1; types 2 and 4 tap with a hold of about 50
    // ms; type 3 sends nothing.
    if (m_run.playType == 1) {
        out->sendKeyboard(0, m_run.phase == 0 ? keys(key) : QVector<quint8>());
    } else if (m_run.playType == 2 || m_run.playType == 4) {
        out->sendKeyboard(0, keys(key));
        sleepMs(jitterDelay(50, m_clock->timeOfDayMs()));
        out->sendKeyboard(0, {});
    }
}

void commandExec::mouseClick(const QString& value)
{
    pvmulti_client out = m_run.client;
    if (!out)
        return;
    const quint8 buttons = quint8(hexValue(value) & 0xFF);
    if (m_run.playType == 1) {
        out->sendMouse(m_run.phase == 0 ? buttons : 0, 0, 0, 0);
    } else if (m_run.playType == 2 || m_run.playType == 4) {
        out->sendMouse(buttons, 0, 0, 0);
        sleepMs(50);
        out->sendMouse(0, 0, 0, 0);
    }
}

void commandExec::launch(const QString& value)
{
    if (!m_launcher)
        return;
    // Looks programs up by name on the system path; a non-empty result is logged as the failure.
    const QString failure = launchShortcut(
        value, *m_launcher, [](const QString& name) { return QStandardPaths::findExecutable(name); });
    if (!failure.isEmpty())
        emit logLine(failure);
}
