#pragma once

#include "platform/macro_clock.h"

#include <condition_variable>
#include <mutex>

// The machine's steady clock; sleeps wait on a condition so that wake() cuts them short.
class SteadyMacroClock : public MacroClock {
public:
    double nowMs() override;
    int timeOfDayMs() override;
    bool sleepUntil(double deadlineMs, const std::atomic<bool>& cancel) override;
    void wake() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
};
