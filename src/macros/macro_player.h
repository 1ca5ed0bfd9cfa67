#pragma once

#include "macros/game_mode_filter.h"
#include "macros/virtual_input_client.h"

#include <QMutex>
#include <QObject>

class MacroClock;
class commandExec;
class ProcessLauncher;
class QThread;

// Plays the filter's macro tasks: owns the executor and its thread (made with the first
// task), and sends an all-keys-up report after every task.
class MacroPlayer : public QObject, public GameModeTarget {
    Q_OBJECT
public:
    MacroPlayer(VirtualInputClient* client, MacroClock* clock, ProcessLauncher* launcher, QObject* parent = nullptr);
    // Ends the executor's loop, waits for its thread and releases everything.
    ~MacroPlayer() override;
    // Ends the executor's loop and waits for its thread; true when there was one.
    bool shutdown();

    void startMacroTask(const KeyAssignment& assignment, int phase) override;
    void stopMacroOutput() override;
    void switchMode(int mode) override;
    // No task runs or waits, and the reply to the last finished one has gone out.
    bool isIdle() const;

signals:
    void StopVCMDOutput(bool stop);
    // The filter switched modes (emitted on the filter's thread).
    void modeSwitched(int mode);
    void logLine(const QString& text);

public slots:
    void onTaskFinished(pvmulti_client client);
    void playActions(const QString&) { }

private:
    VirtualInputClient* m_client;
    MacroClock* m_clock;
    ProcessLauncher* m_launcher;
    mutable QMutex m_mutex;
    commandExec* m_exec = nullptr;
    QThread* m_thread = nullptr;
    std::atomic<int> m_unfinished { 0 };
};
