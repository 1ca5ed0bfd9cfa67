#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Counts of verified device writes, shared by every writer: verified at the first
// try, verified after one retry, failed after the retry. Logged after each write.
struct WriteCounters {
    std::atomic<int> verified { 0 };
    std::atomic<int> retried { 0 };
    std::atomic<int> failed { 0 };
    // Where the counter lines go (the application log); may be called from any thread.
    std::function<void(const QString&)> log;

    QString summary() const
    {
        return QStringLiteral("verified %1, retried %2, failed %3").arg(verified.load()).arg(retried.load()).arg(failed.load());
    }
    void note(const QString& what) const
    {
        if (log)
            log(QStringLiteral("device write ") + what + QStringLiteral(" (") + summary() + QLatin1Char(')'));
    }
};

// One write made sure of: write, read back, compare; on a mismatch write and compare once more.
// False when the write failed, the read failed, or the second comparison still differs.
bool verifiedWrite(WriteCounters& counters, const QString& what, const std::function<bool()>& write,
    const std::function<bool()>& matches);
