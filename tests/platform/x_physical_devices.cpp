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
    for (int keycode : QSet<int>(m_heldKeys))
        key(keycode, false);
    for (int xButton : QSet<int>(m_heldButtons))
        button(xButton, false);
    holdKeyboard(false);
    floatKeyboard(false);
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
            m_keyboardMaster = info.attachment;
        } else if (info.use == XISlavePointer && !m_mouse) {
            m_mouse = XOpenDevice(m_display, XID(info.deviceid));
        }
    }
    XIFreeDeviceInfo(devices);
    return m_keyboard && m_mouse;
}

void XPhysicalDevices::key(int xKeycode, bool down)
{
    if (down)
        m_heldKeys.insert(xKeycode);
    else
        m_heldKeys.remove(xKeycode);
    XTestFakeDeviceKeyEvent(m_display, static_cast<XDevice*>(m_keyboard), uint(xKeycode), down ? True : False, nullptr, 0, CurrentTime);
    XSync(m_display, False);
}

void XPhysicalDevices::button(int xButton, bool down)
{
    if (down)
        m_heldButtons.insert(xButton);
    else
        m_heldButtons.remove(xButton);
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

bool XPhysicalDevices::holdKeyboard(bool hold)
{
    if (hold == m_holding)
        return true;
    if (!hold) {
        XIUngrabDevice(m_display, m_keyboardId, CurrentTime);
        XSync(m_display, False);
        m_holding = false;
        return true;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask { m_keyboardId, int(sizeof bits), bits };
    m_holding = XIGrabDevice(m_display, m_keyboardId, DefaultRootWindow(m_display), CurrentTime, None,
                    XIGrabModeAsync, XIGrabModeAsync, False, &mask)
        == Success;
    return m_holding;
}

bool XPhysicalDevices::floatKeyboard(bool floating)
{
    if (floating == m_floating)
        return true;
    XIAnyHierarchyChangeInfo change {};
    if (floating) {
        change.detach.type = XIDetachSlave;
        change.detach.deviceid = m_keyboardId;
    } else {
        change.attach.type = XIAttachSlave;
        change.attach.deviceid = m_keyboardId;
        change.attach.new_master = m_keyboardMaster;
    }
    if (XIChangeHierarchy(m_display, &change, 1) != Success)
        return false;
    XSync(m_display, False);
    m_floating = floating;
    return true;
}
