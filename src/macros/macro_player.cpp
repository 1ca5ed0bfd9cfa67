/*
 * Runs macro tasks on an executor that is made with the first task and driven by its own QThread;
 * m_mutex guards the executor and thread pointers. m_unfinished counts finished tasks whose queued
 * onTaskFinished has not run yet. It is raised directly on the executor's thread and lowered in
 * the slot, so isIdle stays false until that reply is out.
 */
#include "macros/macro_player.h"

#include "macros/command_exec.h"

#include <QThread>

MacroPlayer::MacroPlayer(VirtualInputClient* client, MacroClock* clock, ProcessLauncher* launcher, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_clock(clock)
    , m_launcher(launcher)
{
}

MacroPlayer::~MacroPlayer()
{
    // Held input is released only if an executor existed.
    if (shutdown())
        m_client->releaseAll();
}

bool MacroPlayer::shutdown()
{
    QMutexLocker lock(&m_mutex);
    if (!m_exec)
        return false;
    m_exec->endLoop();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    delete m_exec;
    m_exec = nullptr;
    return true;
}

void MacroPlayer::startMacroTask(const KeyAssignment& assignment, int phase)
{
    QMutexLocker lock(&m_mutex);
    const bool first = !m_exec;
    if (first) {
        m_exec = new commandExec(m_clock, m_launcher);
        // A direct connection delivers the stop to the executor at once on the emitting thread,
        // not through an event loop.
        connect(this, &MacroPlayer::StopVCMDOutput, m_exec, &commandExec::onStopOutput, Qt::DirectConnection);
        connect(m_exec, &commandExec::taskFinished, this, &MacroPlayer::onTaskFinished, Qt::QueuedConnection);
        connect(
            m_exec, &commandExec::taskFinished, this, [this] { ++m_unfinished; }, Qt::DirectConnection);
        connect(m_exec, &commandExec::logLine, this, &MacroPlayer::logLine, Qt::QueuedConnection);
        commandExec* exec = m_exec;
        // The thread is created here but started only after setTask, so the first task is in place
        // when start() runs.
        m_thread = QThread::create([exec] { exec->start(); });
    }
    m_exec->setTask(m_client, assignment.actions, assignment.playType, assignment.playCount, assignment.playDelay,
        assignment.reserved, phase);
    if (first)
        m_thread->start(QThread::InheritPriority);
}

void MacroPlayer::stopMacroOutput()
{
    // Emitted before locking; the direct connection runs onStopOutput on this thread.
    emit StopVCMDOutput(true);
    QMutexLocker lock(&m_mutex);
    if (m_exec)
        m_exec->stopOutputNow();
}

void MacroPlayer::switchMode(int mode)
{
    emit modeSwitched(mode);
}

bool MacroPlayer::isIdle() const
{
    QMutexLocker lock(&m_mutex);
    return m_unfinished == 0 && (!m_exec || m_exec->isIdle());
}

void MacroPlayer::onTaskFinished(pvmulti_client client)
{
    if (client)
        client->sendKeyboard(0, {});
    --m_unfinished;
    emit logLine(QStringLiteral("onTaskFinished reset all key==========================="));
}
