#pragma once

#include "platform/linux/evdev_event_writer.h"
#include "platform/linux/evdev_report_player.h"
#include "platform/linux/x11_connection.h"
#include "platform/virtual_input.h"

struct libevdev_uinput;

// The virtual device as two kernel input devices made through uinput (libevdev): the keyboard
// "tessavinevd keyboard" and the relative mouse "tessavinevd mouse" (two devices, because
// desktops handle a combined keyboard and mouse poorly). Needs write access to /dev/uinput.
// Reports play through EvdevReportPlayer; text is typed on the US layout; the cursor moves
// through the X server when there is one (uinput has no absolute pointer here).
class UinputVirtualInput : public VirtualInput {
public:
    UinputVirtualInput();
    ~UinputVirtualInput() override;
    UinputVirtualInput(const UinputVirtualInput&) = delete;
    UinputVirtualInput& operator=(const UinputVirtualInput&) = delete;

    // Whether /dev/uinput can be written (nothing is made by asking).
    static bool available();

    bool open() override;
    bool sendReport(const QByteArray& report) override;
    bool moveCursor(int x, int y) override;
    bool typeText(const QString& text) override;
    void close() override;
    // Any thread or a signal handler: releases every key and button held, without locks or allocation.
    void releaseNow() override;

private:
    libevdev_uinput* m_keyboardDevice = nullptr;
    libevdev_uinput* m_mouseDevice = nullptr;
    EvdevEventWriter m_keyboard;
    EvdevEventWriter m_mouse;
    EvdevReportPlayer m_player { m_keyboard, m_mouse };
    X11Connection m_x11;
};
