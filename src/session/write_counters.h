#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Counts of checked device writes, shared by every writer: verified at the first
// try, verified after one retry, failed (refused, or still different after the
// retry), and written but not verified (the library could not read the value back).
// Logged after each write.
struct WriteCounters {
    std::atomic<int> verified { 0 };
    std::atomic<int> retried { 0 };
    std::atomic<int> failed { 0 };
    std::atomic<int> unverified { 0 };
    // Where the counter lines go (the application log); may be called from any thread.
    std::function<void(const QString&)> log;

    QString summary() const
    {
        return QStringLiteral("verified %1, retried %2, failed %3, not verified %4")
            .arg(verified.load())
            .arg(retried.load())
            .arg(failed.load())
            .arg(unverified.load());
    }
    void note(const QString& what) const
    {
        if (log)
            log(QStringLiteral("device write ") + what + QStringLiteral(" (") + summary() + QLatin1Char(')'));
    }
};

// What reading a written value back found.
enum class ReadBack {
    Same,
    Different,
    Unreadable, // the library cannot read it back (no reads at all, or not this value)
};

// One write made sure of: write, read back, compare; on a difference write and compare once more.
// False when a write is refused or the value still differs after the retry. A value the library
// cannot read back leaves the write's own result standing ("written, not verified").
bool verifiedWrite(WriteCounters& counters, const QString& what, const std::function<bool()>& write,
    const std::function<ReadBack()>& readBack);
