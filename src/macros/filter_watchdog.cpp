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
    // Never 0, which means "idle".
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

void FilterWatchdog::begin()
{
    m_busySince = nowMs();
}

void FilterWatchdog::end()
{
    m_busySince = 0;
}

void FilterWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Checked four times per limit, so a stall is noticed at most a quarter late.
    const auto period = std::chrono::milliseconds(qMax(1, m_limitMs / 4));
    while (!m_stopping) {
        m_wake.wait_for(lock, period, [this] { return m_stopping; });
        const qint64 since = m_busySince;
        if (m_stopping || since == 0 || m_tripped || nowMs() - since < m_limitMs)
            continue;
        m_tripped = true;
        lock.unlock();
        m_onStall();
        lock.lock();
    }
}
