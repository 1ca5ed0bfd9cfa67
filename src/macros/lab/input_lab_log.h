#pragma once

#include <QFile>
#include <QMutex>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <sys/types.h>
#include <utility>

class QJsonValue;

// The input lab's log: one JSON line per effect, {"at":T,"<what>":...}, where T is the time
// in milliseconds since the replay started (since the log opened, before that). Lines come
// from several threads; each is written and flushed whole.
class InputLabLog {
public:
    // Creates or truncates the file; false (with error) when it cannot be written, is no regular file
    // (a FIFO would block the client, a device take anything) or is the file notThis (device, inode) names.
    bool open(const QString& path, QString* error, std::optional<std::pair<dev_t, ino_t>> notThis = {});
    void startReplay();
    bool replayStarted() const { return m_replayStarted; }
    double elapsedMs() const;
    // Blocks until the replay has started or cancel is set and wake() called; false when cancelled.
    bool waitForReplay(const std::atomic<bool>& cancel);
    // Blocks until elapsedMs() reaches atMs, or cancel is set and wake() called.
    bool waitUntil(double atMs, const std::atomic<bool>& cancel);
    void wake();

    void write(const char* what, const QJsonValue& value);

private:
    using Clock = std::chrono::steady_clock;
    mutable QMutex m_mutex;
    QFile m_file;
    Clock::time_point m_start = Clock::now();
    std::atomic<bool> m_replayStarted { false };
    std::condition_variable_any m_changed;
};
