/*
 * Runs a thread that samples the number of the stroke in hand every quarter limit and calls
 * onStall once when the same nonzero number stays in hand for the whole limit; the destructor
 * wakes that thread and joins it.
 */
#include "macros/filter_watchdog.h"

#include <chrono>

FilterWatchdog::FilterWatchdog(std::function<void()> onStall, int limitMs)
    : m_onStall(std::move(onStall))
    , m_limitMs(limitMs)
    , m_thread([this] { watch(); })
{
}

FilterWatchdog::~FilterWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

qint64 FilterWatchdog::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void FilterWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A 1000 ms limit gives 250 ms; very small limits still get at least 1 ms.
    const auto period = std::chrono::milliseconds(qMax(1, m_limitMs / 4));
    quint64 seen = 0; // the stroke in hand at the last look
    qint64 seenSince = 0; // when it was first seen
    while (!m_stopping) {
        m_wake.wait_for(lock, period, [this] { return m_stopping; });
        const quint64 inHand = m_inHand.load(std::memory_order_relaxed);
        // A new stroke number restarts the timing, so a stall is measured from the first look that
        // saw it.
        if (inHand != seen) {
            seen = inHand;
            seenSince = nowMs();
            continue;
        }
        if (m_stopping || inHand == 0 || m_tripped || nowMs() - seenSince < m_limitMs)
            continue;
        m_tripped = true;
        // The lock is released so a slow onStall does not block the destructor; m_tripped stops it
        // from running a second time.
        lock.unlock();
        m_onStall();
        lock.lock();
    }
}
