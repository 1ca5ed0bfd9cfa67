#pragma once

#include <QtGlobal>

// Key and button numbering shared by the Linux input backends. Key codes are the kernel's
// evdev codes (KEY_*); an X keycode is the evdev code + 8.
namespace inputcodes {

constexpr int XKeycodeOffset = 8;
constexpr int LastXKeycode = 255; // X keycodes are 8 bits

// The evdev code of a HID keyboard usage (page 0x07), 0 when the usage has none.
int evdevFromHidUsage(quint8 usage);
// The evdev codes of the eight modifier bits of a keyboard report (bit 0 left Ctrl ...).
int evdevFromModifierBit(int bit);

// A keystroke as the filter records it: set-1 make code and the E0 prefix. Keys that have
// no set-1 make code travel as 0x100 + their evdev code, so every key round-trips.
struct SetOneKey {
    quint16 code = 0;
    bool e0 = false;
};
SetOneKey setOneFromEvdev(int evdev);
// 0 when the stroke names no key.
int evdevFromSetOne(quint16 code, bool e0);

// The mouse buttons of a relative-mouse report: bit 0 left, 1 right, 2 middle, 3 and 4 the
// side buttons. As X buttons: 1 left, 2 middle, 3 right, 8 back, 9 forward.
constexpr int ReportButtonCount = 5;
int xButtonFromReportBit(int bit);
// -1 when the X button is not one of the five.
int reportBitFromXButton(int xButton);
// The filter's button flags of a report bit: the "down" flag; its "up" flag is twice that.
quint16 downFlagFromReportBit(int bit);

// The filter's wheel flag (button data holds the distance, 120 per notch, up positive) and the
// horizontal one.
constexpr quint16 WheelFlag = 0x400;
constexpr quint16 HorizontalWheelFlag = 0x800;
constexpr qint16 WheelDelta = 120;

} // namespace inputcodes
