#pragma once

#include "platform/sleeper.h"

// The real waits, on the calling thread.
class ThreadSleeper : public Sleeper {
public:
    void sleep(int ms) override;
};
