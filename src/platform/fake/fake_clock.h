#pragma once

#include "platform/clock.h"

#include <atomic>

// Time that moves only when told: sleeping jumps to the wake-up time at once and counts the wait.
class FakeClock : public Clock {
public:
    qint64 nowUs() const override { return m_now; }
    void sleepUntilUs(qint64 us) override;

    void advanceUs(qint64 us) { m_now += us; }
    // The time spent in sleepUntilUs() so far.
    qint64 sleptUs() const { return m_slept; }

private:
    std::atomic<qint64> m_now { 0 };
    std::atomic<qint64> m_slept { 0 };
};
