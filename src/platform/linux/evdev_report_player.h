#pragma once

#include "platform/linux/evdev_event_writer.h"
#include "platform/linux/hid_report_state.h"

#include <QByteArray>
#include <QString>

// Plays the virtual device's 65-byte reports as kernel input events: keys on the keyboard's
// writer; buttons, movement and the wheel on the mouse's. A report becomes the releases of what
// it leaves out, the presses of what is new, its movement and wheel, then a sync.
class EvdevReportPlayer : private InputTransitionSink {
public:
    EvdevReportPlayer(EvdevEventWriter& keyboard, EvdevEventWriter& mouse);

    // False when the report is malformed or an event could not be written.
    bool play(const QByteArray& report);
    // Types text as key presses of the US layout (letters, digits, punctuation, space, tab,
    // newline); characters it has no key for are left out and make the result false.
    bool typeText(const QString& text);
    // Releases every key and button the reports hold.
    bool releaseAll();

private:
    void key(int evdevCode, bool down) override;
    void button(int bit, bool down) override;
    void motion(int dx, int dy) override;
    void wheel(int notches) override;
    bool finish();

    EvdevEventWriter& m_keyboard;
    EvdevEventWriter& m_mouse;
    HidReportState m_state;
    bool m_failed = false;
    bool m_keyboardTouched = false;
    bool m_mouseTouched = false;
};
