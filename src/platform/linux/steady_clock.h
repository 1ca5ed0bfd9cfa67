#pragma once

#include "platform/clock.h"

// The system's monotonic clock; sleeping blocks the calling thread.
class SteadyClock : public Clock {
public:
    qint64 nowUs() const override;
    void sleepUntilUs(qint64 us) override;
};
