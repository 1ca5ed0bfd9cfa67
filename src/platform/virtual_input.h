#pragma once

#include <QByteArray>
#include <QString>

// The virtual keyboard and mouse that software macros play through. A report is the
// 65-byte control report (0x40, length, 0x07 keyboard or 0x04 relative mouse, state);
// each report carries the whole state of its kind, so what it leaves out is released.
class VirtualInput {
public:
    virtual ~VirtualInput();
    // Connects to the device; false when there is none (later calls then deliver nothing).
    virtual bool open() = 0;
    // Plays one 65-byte control report; false when it was not delivered (malformed or device gone).
    virtual bool sendReport(const QByteArray& report) = 0;
    // Moves the pointer to the screen position (x, y); false when it cannot.
    virtual bool moveCursor(int x, int y) = 0;
    // Types text into the focused window, character by character; false when it cannot.
    virtual bool typeText(const QString& text) = 0;
    // Releases every key and button the device holds down and disconnects. Safe to repeat.
    virtual void close() = 0;
    // Releases every key and button at once without locks or allocation: callable from any
    // thread and from a signal handler, while the other calls may be blocked.
    virtual void releaseNow() = 0;
};
