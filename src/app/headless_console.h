#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <QVector>

#include <cstdio>
#include <functional>

namespace engine::headless {
class HeadlessBrowser;
class HeadlessEngine;
} // namespace engine::headless

// The scripting console: plays the main page. Each input line is one request
// text sent through "ClientRequest"; answers and the host's events to every
// page come out as JSON lines. At the end of input, once nothing on the host
// side still holds an unanswered request (or the settle time ran out), every
// unanswered request is reported as "none" and finished(0) is emitted.
class HeadlessConsole : public QObject {
    Q_OBJECT
public:
    HeadlessConsole(engine::headless::HeadlessEngine* engine, std::FILE* out, QObject* parent = nullptr);

    void setSettleTimeout(int ms) { m_settleTimeoutMs = ms; }
    // Work that answers no request but still sends events (a firmware update):
    // the end of input also waits, up to the busy timeout, while busy() holds.
    void addBusyCheck(std::function<bool()> busy) { m_busyChecks.append(std::move(busy)); }
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }
    // Runs once at the end of input when every request has settled, before the busy checks
    // are waited for (the input lab starts its replay here).
    void setSettledAction(std::function<void()> action) { m_settledAction = std::move(action); }
    int requestCount() const { return m_answered.size(); }

    // Called from any thread: queues one input line, or the end of input.
    void pushLine(const QString& text);
    void pushEnd();

public slots:
    void handleLine(const QString& text);
    // End of input: settle, report, finish.
    void endInput();
    // The client asked to quit: later lines are not read; the input ends once the asking command is done.
    void closeInput();

signals:
    void finished(int exitCode);

private:
    void processNext();
    void registerCallbacks(engine::headless::HeadlessBrowser* browser);
    // One look, from the event loop, at what the end of input waits for; finishes once nothing is left.
    void checkSettled();
    bool busy() const;
    void finish();
    void writeLine(const QByteArray& line);

    engine::headless::HeadlessEngine* m_engine;
    std::FILE* m_out;
    QVector<bool> m_answered;
    bool m_ended = false;
    bool m_closing = false;
    QMutex m_inputLock;
    QQueue<QString> m_input;
    bool m_inputEnded = false;
    bool m_processing = false; // a processNext is on its way
    int m_settleTimeoutMs = 30000;
    QVector<std::function<bool()>> m_busyChecks;
    int m_busyTimeoutMs = 180000;
    std::function<void()> m_settledAction;
    // The end of input's wait: a check every few milliseconds from the event loop.
    QTimer m_settleTick;
    QElapsedTimer m_settleClock;
    int m_quietChecks = 0; // checks in a row that found nothing to wait for
    bool m_settledActionRan = false;
    bool m_complete = true; // false once a wait stopped at its time limit with work still under way
};

// Reads standard input line by line on its own thread; the thread is left to
// the process's end, since a blocked read cannot be interrupted portably.
void startStdinReader(HeadlessConsole* console);
