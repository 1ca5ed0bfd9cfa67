#pragma once

#include "platform/linux/x11_connection.h"
#include "platform/pointer_settings.h"

// The X server's pointer settings: acceleration through the core pointer control, speed
// through the "libinput Accel Speed" property of every pointer that has one. The server keeps
// neither wheel steps nor a double-click time, so those are refused.
class X11PointerSettings : public PointerSettings {
public:
    bool setAcceleration(const PointerAcceleration& acceleration) override;
    // False when no pointer has the speed property (Xvfb's, evdev's and synaptics' pointers).
    bool setSpeed(double speed) override;
    bool setWheelLines(int) override { return false; }
    bool setWheelColumns(int) override { return false; }
    bool setDoubleClickTime(int) override { return false; }

private:
    X11Connection m_x11;
};
