#pragma once

#include "platform/linux/hid_report_state.h"
#include "platform/linux/x11_release_channel.h"
#include "platform/virtual_input.h"

#include <QVector>

struct _XDisplay;

// The virtual device on an X server, through the XTest extension: report keys go through
// the HID usage -> evdev -> X keycode table, buttons become X buttons 1-3 and 8/9, movement
// relative motion, the wheel buttons 4/5. Text the layout cannot type goes through a spare
// keycodes, each bound to one character until the others have been used (clients may read a
// keycode's binding later than the key event, so a binding is not changed right away). Events come from the server's XTest devices,
// which the X11 filter never grabs. Whatever it holds is released by close(), by the
// destructor and, without Xlib, by releaseNow().
class XTestVirtualInput : public VirtualInput, private InputTransitionSink {
public:
    XTestVirtualInput();
    ~XTestVirtualInput() override;

    bool open() override;
    bool sendReport(const QByteArray& report) override;
    bool moveCursor(int x, int y) override;
    bool typeText(const QString& text) override;
    void close() override;
    void releaseNow() override;

private:
    void key(int evdevCode, bool down) override;
    void button(int bit, bool down) override;
    void motion(int dx, int dy) override;
    void wheel(int notches) override;

    void fakeKey(int xKeycode, bool down);
    void fakeButton(int xButton, bool down);
    bool flush();
    bool typeKeysym(unsigned long keysym);
    void findSpareKeycodes();
    void unbindSpareKeycodes();

    _XDisplay* m_display = nullptr;
    HidReportState m_state;
    X11ReleaseChannel m_release;
    QVector<int> m_spareKeycodes;
    QVector<unsigned long> m_spareBindings; // the keysym bound to each spare keycode
    int m_nextSpare = 0;
    int m_shiftKeycode = 0;
    bool m_broken = false;
};
