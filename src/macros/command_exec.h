#pragma once

#include "macros/key_assignment.h"
#include "macros/virtual_input_client.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

class MacroClock;
class ProcessLauncher;

// Plays software macros on its own thread: one task (the actions of one remapped input with
// its play type, count and delay) at a time, through the virtual input client. A new task
// stops the running one first. Waits go through the clock, and a stop cuts them short.
class commandExec : public QObject {
    Q_OBJECT
public:
    // A looping run and its pause take at least this long, so a macro without delays does
    // not spin a core.
    static constexpr int MinimumRunPeriodMs = 10;

    commandExec(MacroClock* clock, ProcessLauncher* launcher, QObject* parent = nullptr);
    ~commandExec() override;

    // Any thread: hands over the next task and stops the running one. A release (phase 1) of
    // a click (play type 1) is taken only when the first action is "mouse" or "keyboard".
    void setTask(pvmulti_client client, const MacroActions& actions, int playType, int playCount, int playDelay,
        int reserved, int phase);
    // Any thread: stops the running task and releases every key and button.
    void stopOutputNow();
    // Any thread: the loop ends once the running task is over.
    void endLoop();
    // No task is running or waiting to run.
    bool isIdle() const;

public slots:
    // The thread loop: runs tasks until endLoop().
    void start();
    // One run over the task's actions.
    void executeCommand();
    void onStopOutput(bool stop);

signals:
    void taskFinished(pvmulti_client client);
    // An operational line for the program's log.
    void logLine(const QString& text);

private:
    void runTask();
    void executeAction(const QString& kind, const QString& value);
    void keyCombination(const QString& value);
    void mouseClick(const QString& value);
    void launch(const QString& value);
    // Sleeps ms milliseconds unless a stop comes first; false when stopped.
    bool sleepMs(double ms);
    bool pauseAfterRun(double runStart);
    pvmulti_client client() const;

    MacroClock* m_clock;
    ProcessLauncher* m_launcher;

    mutable QMutex m_mutex;
    QWaitCondition m_taskArrived;
    // One task as setTask() gave it.
    struct Task {
        pvmulti_client client = nullptr;
        MacroActions actions;
        int playType = 0;
        int playCount = 0;
        int playDelay = 0;
        int reserved = 0;
        int phase = 0;
    };
    // The task, written under m_mutex and copied by the loop.
    Task m_task;
    bool m_taskPending = false;
    bool m_quit = false;

    // The copy the running task works on (executor thread only).
    Task m_run;

    std::atomic<bool> m_stopRequested { true };
    std::atomic<bool> m_customEnabled { true };
    std::atomic<bool> m_running { false };
};
