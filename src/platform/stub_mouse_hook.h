#pragma once

#include "platform/mouse_hook.h"

// No pointer hook on this desktop yet: nothing is installed and the track stays empty.
class StubMouseHook : public MouseHook {
public:
    bool startTrack() override { return false; }
    QString stopTrack() override { return QString(); }
    bool recording() const override { return false; }
};
