#pragma once

#include <atomic>

// Time for macro playing: a steady clock, the time of day, and waits that a stop can cut short.
class MacroClock {
public:
    virtual ~MacroClock();
    // Milliseconds on a steady clock from an arbitrary origin.
    virtual double nowMs() = 0;
    // The local time of day in milliseconds since midnight.
    virtual int timeOfDayMs() = 0;
    // Blocks until nowMs() reaches deadlineMs, or until cancel is true and wake() was called
    // after it was set; true when the deadline was reached.
    virtual bool sleepUntil(double deadlineMs, const std::atomic<bool>& cancel) = 0;
    // Any thread: makes sleeping callers look at their cancel flag again.
    virtual void wake() = 0;
};
