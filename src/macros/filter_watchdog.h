#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Watches the filter thread: when one stroke has been in hand longer than the limit (the
// thread is stuck in a handler or in the system), onStall runs once on the watchdog's own
// thread, so the devices can be let go while the filter thread cannot.
class FilterWatchdog {
public:
    static constexpr int DefaultLimitMs = 1000;

    explicit FilterWatchdog(std::function<void()> onStall, int limitMs = DefaultLimitMs);
    ~FilterWatchdog();
    FilterWatchdog(const FilterWatchdog&) = delete;
    FilterWatchdog& operator=(const FilterWatchdog&) = delete;

    // The filter thread took a stroke in hand / is done with it.
    void begin();
    void end();
    bool tripped() const { return m_tripped; }

private:
    void watch();
    static qint64 nowMs();

    std::function<void()> m_onStall;
    const int m_limitMs;
    std::atomic<qint64> m_busySince { 0 }; // 0: no stroke in hand
    std::atomic<bool> m_tripped { false };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
