#include "x_physical_devices.h"

#include <QString>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

XPhysicalDevices::XPhysicalDevices() = default;

XPhysicalDevices::~XPhysicalDevices()
{
    if (!m_display)
        return;
    if (m_keyboard)
        XCloseDevice(m_display, static_cast<XDevice*>(m_keyboard));
    if (m_mouse)
        XCloseDevice(m_display, static_cast<XDevice*>(m_mouse));
    XCloseDisplay(m_display);
}

bool XPhysicalDevices::open()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return false;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& info = devices[i];
        if (QString::fromUtf8(info.name).contains(QLatin1String("XTEST")))
            continue;
        if (info.use == XISlaveKeyboard && !m_keyboard) {
            m_keyboard = XOpenDevice(m_display, XID(info.deviceid));
            m_keyboardId = info.deviceid;
        } else if (info.use == XISlavePointer && !m_mouse) {
            m_mouse = XOpenDevice(m_display, XID(info.deviceid));
        }
    }
    XIFreeDeviceInfo(devices);
    return m_keyboard && m_mouse;
}

void XPhysicalDevices::key(int xKeycode, bool down)
{
    XTestFakeDeviceKeyEvent(m_display, static_cast<XDevice*>(m_keyboard), uint(xKeycode), down ? True : False, nullptr, 0, CurrentTime);
    XSync(m_display, False);
}

void XPhysicalDevices::button(int xButton, bool down)
{
    XTestFakeDeviceButtonEvent(m_display, static_cast<XDevice*>(m_mouse), uint(xButton), down ? True : False, nullptr, 0, CurrentTime);
    XSync(m_display, False);
}

void XPhysicalDevices::move(int dx, int dy)
{
    int axes[2] = { dx, dy };
    XTestFakeDeviceMotionEvent(m_display, static_cast<XDevice*>(m_mouse), True, 0, axes, 2, CurrentTime);
    XSync(m_display, False);
}

bool XPhysicalDevices::keyboardGrabbed()
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XIEventMask mask { m_keyboardId, int(sizeof bits), bits };
    const Status status = XIGrabDevice(m_display, m_keyboardId, DefaultRootWindow(m_display), CurrentTime, None,
        XIGrabModeAsync, XIGrabModeAsync, False, &mask);
    if (status == Success) {
        XIUngrabDevice(m_display, m_keyboardId, CurrentTime);
        XSync(m_display, False);
        return false;
    }
    return true;
}
