/*
 * Gives fractional milliseconds on the steady clock and the wall-clock time of day, and sleeps on
 * a condition variable that wake cuts short.
 */
#include "platform/linux/steady_macro_clock.h"

#include <QTime>

#include <chrono>

double SteadyMacroClock::nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

int SteadyMacroClock::timeOfDayMs()
{
    // E.g. 01:00:00.250 gives 3600250; unlike nowMs it follows clock changes and wraps at
    // midnight.
    return QTime::currentTime().msecsSinceStartOfDay();
}

bool SteadyMacroClock::sleepUntil(double deadlineMs, const std::atomic<bool>& cancel)
{
    using namespace std::chrono;
    const auto deadline
        = steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double, std::milli>(deadlineMs)));
    std::unique_lock<std::mutex> lock(m_mutex);
    // The cancel flag is set before wake() takes the lock, so no wake-up is lost.
    while (!cancel) {
        // A wake or spurious return loops back to test cancel; only a timeout without cancel
        // returns true.
        if (m_woken.wait_until(lock, deadline) == std::cv_status::timeout)
            return !cancel;
    }
    // Reached when cancel was set before or during the wait.
    return false;
}

void SteadyMacroClock::wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_woken.notify_all();
}
