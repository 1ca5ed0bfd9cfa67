#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Watches the filter thread: when one stroke has been in hand longer than the limit (the
// thread is stuck in a handler or in the system), onStall runs once on the watchdog's own
// thread, so the devices can be let go while the filter thread cannot. The watchdog looks
// four times per limit, so it trips between one and one and a quarter limits after the stall.
class FilterWatchdog {
public:
    static constexpr int DefaultLimitMs = 1000;

    explicit FilterWatchdog(std::function<void()> onStall, int limitMs = DefaultLimitMs);
    ~FilterWatchdog();
    FilterWatchdog(const FilterWatchdog&) = delete;
    FilterWatchdog& operator=(const FilterWatchdog&) = delete;

    // The filter thread took a stroke in hand / is done with it. Two relaxed stores: no clock
    // is read per stroke; the watchdog notes when it first saw a stroke in hand.
    void begin() { m_inHand.store(++m_strokes, std::memory_order_relaxed); }
    void end() { m_inHand.store(0, std::memory_order_relaxed); }
    bool tripped() const { return m_tripped; }

private:
    void watch();
    static qint64 nowMs();

    std::function<void()> m_onStall;
    const int m_limitMs;
    quint64 m_strokes = 0; // filter thread only
    std::atomic<quint64> m_inHand { 0 }; // the number of the stroke in hand, 0: none
    std::atomic<bool> m_tripped { false };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
