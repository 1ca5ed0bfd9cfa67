#pragma once

#include <QString>

// A system-wide pointer hook that records the pointer's track as text.
class MouseHook {
public:
    virtual ~MouseHook();
    // Installs the hook (replacing a running one); false when it cannot be installed.
    virtual bool startTrack() = 0;
    // Removes the hook; returns the track recorded since the program started.
    virtual QString stopTrack() = 0;
    // True between a successful startTrack and the next stopTrack.
    virtual bool recording() const = 0;
};
