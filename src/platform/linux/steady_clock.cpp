/*
 * Reads and sleeps on std::chrono::steady_clock in whole microseconds since its epoch, so a value
 * from nowUs can go straight to sleepUntilUs.
 */
#include "platform/linux/steady_clock.h"

#include <chrono>
#include <thread>

qint64 SteadyClock::nowUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyClock::sleepUntilUs(qint64 us)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(us)));
}
