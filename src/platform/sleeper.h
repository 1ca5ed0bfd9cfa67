#pragma once

// Blocks the calling thread for a while. The firmware update waits through one
// so that tests can run its 33-second sequence instantly.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Returns after ms milliseconds (a fake may return at once and record ms).
    virtual void sleep(int ms) = 0;
};
