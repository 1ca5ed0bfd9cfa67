#pragma once

#include <QtGlobal>

// Monotonic time and waiting on it, so real-time pacing runs instantly and deterministically in tests.
class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since a fixed start; never goes back.
    virtual qint64 nowUs() const = 0;
    // Returns once nowUs() has reached us (at once when it has already).
    virtual void sleepUntilUs(qint64 us) = 0;
};
