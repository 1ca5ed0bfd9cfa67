#include "platform/linux/x11_pointer_settings.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <cstring>

namespace {

// Counts the protocol errors of the requests sent while it lives (Xlib's handler is process-wide,
// so the previous one is put back).
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display)
        : m_display(display)
    {
        XSync(m_display, False);
        s_errors = 0;
        m_previous = XSetErrorHandler(&ErrorTrap::count);
    }
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    // Waits for the server's answers to everything sent; false when any of it failed.
    bool succeeded()
    {
        XSync(m_display, False);
        return s_errors == 0;
    }

private:
    static int count(Display*, XErrorEvent*)
    {
        ++s_errors;
        return 0;
    }

    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*) = nullptr;
    static inline int s_errors = 0;
};

bool hasInput2(Display* display)
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return false;
    int major = 2;
    int minor = 0;
    return XIQueryVersion(display, &major, &minor) == Success;
}

// Whether the device has the property as one 32-bit float.
bool hasFloatProperty(Display* display, int device, Atom property, Atom floatType)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XIGetProperty(display, device, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data)
        != Success)
        return false;
    if (data)
        XFree(data);
    return type == floatType && format == 32 && count == 1;
}

} // namespace

bool X11PointerSettings::setAcceleration(const PointerAcceleration& acceleration)
{
    Display* display = m_x11.display();
    if (!display || acceleration.numerator < 1 || acceleration.denominator < 1 || acceleration.threshold < 0)
        return false;
    ErrorTrap trap(display);
    XChangePointerControl(
        display, True, True, acceleration.numerator, acceleration.denominator, acceleration.threshold);
    return trap.succeeded();
}

bool X11PointerSettings::setSpeed(double speed)
{
    Display* display = m_x11.display();
    if (!display || speed < -1.0 || speed > 1.0 || !hasInput2(display))
        return false;
    const Atom property = XInternAtom(display, "libinput Accel Speed", True);
    const Atom floatType = XInternAtom(display, "FLOAT", True);
    // Atoms nobody has made yet: no device can have the property.
    if (property == None || floatType == None)
        return false;

    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    if (!devices)
        return false;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = devices[i];
        if (device.use != XISlavePointer && device.use != XIFloatingSlave)
            continue;
        if (!hasFloatProperty(display, device.deviceid, property, floatType))
            continue;
        // Property data of 32-bit format travels as 32-bit items here, unlike the core protocol's longs.
        const float value = float(speed);
        unsigned char data[sizeof(float)];
        std::memcpy(data, &value, sizeof value);
        ErrorTrap trap(display);
        XIChangeProperty(display, device.deviceid, property, floatType, 32, XIPropModeReplace, data, 1);
        changed = trap.succeeded() || changed;
    }
    XIFreeDeviceInfo(devices);
    return changed;
}
