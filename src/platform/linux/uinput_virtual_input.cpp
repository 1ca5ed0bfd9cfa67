/*
 * Creates a virtual keyboard and mouse through uinput, hands their descriptors to m_keyboard and
 * m_mouse, and warps the pointer through X11. open builds both devices or neither; sendReport and
 * typeText go through m_player only while the keyboard exists; close runs the release calls before
 * destroying the devices. The destructor runs close.
 */
#include "platform/linux/uinput_virtual_input.h"

#include <X11/Xlib.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

namespace {

constexpr const char* UinputPath = "/dev/uinput";

// Makes a uinput device from a description the filler completes; null when uinput refuses.
template <typename Fill> libevdev_uinput* makeDevice(const char* name, Fill fill)
{
    // The description is only a template, freed right after the create call whether it worked or
    // not.
    libevdev* description = libevdev_new();
    if (!description)
        return nullptr;
    libevdev_set_name(description, name);
    libevdev_set_id_bustype(description, BUS_VIRTUAL);
    fill(description);
    libevdev_uinput* device = nullptr;
    // Managed mode has libevdev open the uinput node itself and close it on destroy; on failure
    // the pointer is forced to null.
    if (libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device) != 0)
        device = nullptr;
    libevdev_free(description);
    return device;
}

} // namespace

UinputVirtualInput::UinputVirtualInput() = default;

UinputVirtualInput::~UinputVirtualInput()
{
    close();
}

bool UinputVirtualInput::available()
{
    // Only tests this user's write permission; open can still fail.
    return ::access(UinputPath, W_OK) == 0;
}

bool UinputVirtualInput::open()
{
    if (m_keyboardDevice && m_mouseDevice)
        return true;
    // Clears a half-made pair before rebuilding both.
    close();
    m_keyboardDevice = makeDevice("tessavinevd keyboard", [](libevdev* d) {
        libevdev_enable_event_type(d, EV_KEY);
        // Every code from KEY_ESC up to just before BTN_MISC: the key range, no buttons.
        for (unsigned int code = KEY_ESC; code < BTN_MISC; ++code)
            libevdev_enable_event_code(d, EV_KEY, code, nullptr);
    });
    m_mouseDevice = makeDevice("tessavinevd mouse", [](libevdev* d) {
        libevdev_enable_event_type(d, EV_KEY);
        for (unsigned int code : { BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA })
            libevdev_enable_event_code(d, EV_KEY, code, nullptr);
        libevdev_enable_event_type(d, EV_REL);
        // Both wheel axes, low and high resolution, are enabled.
        for (unsigned int code : { REL_X, REL_Y, REL_WHEEL, REL_WHEEL_HI_RES })
            libevdev_enable_event_code(d, EV_REL, code, nullptr);
    });
    if (!m_keyboardDevice || !m_mouseDevice) {
        close();
        return false;
    }
    // Set only once both devices exist; on failure they stay at -1 from close.
    m_keyboard.setFd(libevdev_uinput_get_fd(m_keyboardDevice));
    m_mouse.setFd(libevdev_uinput_get_fd(m_mouseDevice));
    return true;
}

bool UinputVirtualInput::sendReport(const QByteArray& report)
{
    return m_keyboardDevice && m_player.play(report);
}

bool UinputVirtualInput::moveCursor(int x, int y)
{
    Display* display = m_x11.display();
    if (!display)
        return false;
    // Absolute position on the default screen's root window, apart from the uinput mouse; XFlush
    // sends the request without waiting.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XFlush(display);
    return true;
}

bool UinputVirtualInput::typeText(const QString& text)
{
    return m_keyboardDevice && m_player.typeText(text);
}

void UinputVirtualInput::close()
{
    // The release calls run while m_keyboard and m_mouse still hold the descriptors the next lines
    // reset to -1.
    if (m_keyboardDevice || m_mouseDevice) {
        m_player.releaseAll();
        releaseNow();
    }
    m_keyboard.setFd(-1);
    m_mouse.setFd(-1);
    if (m_keyboardDevice)
        libevdev_uinput_destroy(m_keyboardDevice);
    if (m_mouseDevice)
        libevdev_uinput_destroy(m_mouseDevice);
    // Reset so a later close, as from the destructor, destroys nothing twice.
    m_keyboardDevice = m_mouseDevice = nullptr;
}

void UinputVirtualInput::releaseNow()
{
    m_keyboard.releaseAll();
    m_mouse.releaseAll();
}
