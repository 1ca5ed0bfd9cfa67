#include "platform/linux/input_codes.h"

namespace inputcodes {

namespace {

// HID keyboard usages 0x00..0xA4 and 0xE0..0xE7 to evdev, as the kernel's HID input layer
// maps them; 0 is "no key".
constexpr quint8 UsageTable[0xA5] = {
    0, 0, 0, 0, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, // 0x00
    50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 2, 3, // 0x10
    4, 5, 6, 7, 8, 9, 10, 11, 28, 1, 14, 15, 57, 12, 13, 26, // 0x20
    27, 43, 43, 39, 40, 41, 51, 52, 53, 58, 59, 60, 61, 62, 63, 64, // 0x30
    65, 66, 67, 68, 87, 88, 99, 70, 119, 110, 102, 104, 111, 107, 109, 106, // 0x40
    105, 108, 103, 69, 98, 55, 74, 78, 96, 79, 80, 81, 75, 76, 77, 71, // 0x50
    72, 73, 82, 83, 86, 127, 116, 117, 183, 184, 185, 186, 187, 188, 189, 190, // 0x60
    191, 192, 193, 194, 134, 138, 130, 132, 128, 129, 131, 137, 133, 135, 136, 113, // 0x70
    115, 114, 0, 0, 0, 121, 0, 89, 93, 124, 92, 94, 95, 0, 0, 0, // 0x80
    122, 123, 90, 91, 85, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0x90
    0, 0, 0, 0, 0, // 0xA0
};

constexpr quint8 ModifierTable[8] = { 29, 42, 56, 125, 97, 54, 100, 126 };

// The E0-prefixed set-1 keys and their evdev codes.
struct E0Key {
    quint8 code;
    quint8 evdev;
};
constexpr E0Key E0Keys[] = {
    { 0x1C, 96 }, // keypad Enter
    { 0x1D, 97 }, // right Ctrl
    { 0x35, 98 }, // keypad /
    { 0x37, 99 }, // Print Screen
    { 0x38, 100 }, // right Alt
    { 0x47, 102 }, // Home
    { 0x48, 103 }, // Up
    { 0x49, 104 }, // Page Up
    { 0x4B, 105 }, // Left
    { 0x4D, 106 }, // Right
    { 0x4F, 107 }, // End
    { 0x50, 108 }, // Down
    { 0x51, 109 }, // Page Down
    { 0x52, 110 }, // Insert
    { 0x53, 111 }, // Delete
    { 0x5B, 125 }, // left Windows
    { 0x5C, 126 }, // right Windows
    { 0x5D, 127 }, // Menu
};

// evdev 1..88 are the set-1 make codes of the base keys.
constexpr int LastPlainKey = 88;
constexpr quint16 NoSetOneBase = 0x100;

constexpr int XButtons[ReportButtonCount] = { 1, 3, 2, 8, 9 };

} // namespace

int evdevFromHidUsage(quint8 usage)
{
    if (usage >= 0xE0 && usage <= 0xE7)
        return ModifierTable[usage - 0xE0];
    return usage < sizeof UsageTable ? UsageTable[usage] : 0;
}

int evdevFromModifierBit(int bit)
{
    return bit >= 0 && bit < 8 ? ModifierTable[bit] : 0;
}

SetOneKey setOneFromEvdev(int evdev)
{
    if (evdev >= 1 && evdev <= LastPlainKey)
        return { quint16(evdev), false };
    for (const E0Key& key : E0Keys) {
        if (key.evdev == evdev)
            return { key.code, true };
    }
    return { quint16(NoSetOneBase + evdev), false };
}

int evdevFromSetOne(quint16 code, bool e0)
{
    if (e0) {
        for (const E0Key& key : E0Keys) {
            if (key.code == code)
                return key.evdev;
        }
        return 0;
    }
    if (code >= 1 && code <= LastPlainKey)
        return code;
    if (code > NoSetOneBase + LastPlainKey && code < NoSetOneBase + 0x300)
        return code - NoSetOneBase;
    return 0;
}

int xButtonFromReportBit(int bit)
{
    return bit >= 0 && bit < ReportButtonCount ? XButtons[bit] : 0;
}

int reportBitFromXButton(int xButton)
{
    for (int bit = 0; bit < ReportButtonCount; ++bit) {
        if (XButtons[bit] == xButton)
            return bit;
    }
    return -1;
}

quint16 downFlagFromReportBit(int bit)
{
    return bit >= 0 && bit < ReportButtonCount ? quint16(1u << (2 * bit)) : 0;
}

} // namespace inputcodes
