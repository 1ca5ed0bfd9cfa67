#pragma once

#include <QPoint>
#include <QStringList>

#include <functional>

struct _XDisplay;

// A second X client for tests. It notes what reaches the desktop as short texts ("press a",
// "release Shift_L", "button 3 down", "motion") from the raw events of the master devices:
// every key, button and movement that is not taken by a grab, whichever window has the focus
// (other tests on the same server may take it). Keys are named by their keysym without
// modifiers. Its focused window at the top left corner also reads the key presses as text
// (pressedKeysyms), with the modifiers and the layout applied.
class XReceiver {
public:
    XReceiver();
    ~XReceiver();
    XReceiver(const XReceiver&) = delete;
    XReceiver& operator=(const XReceiver&) = delete;

    // Opens the window and waits until it is mapped and has the focus.
    bool start();
    static constexpr unsigned Size = 300;
    _XDisplay* display() const { return m_display; }

    // Reads events until `done` holds or timeoutMs pass; true when it held.
    bool waitFor(const std::function<bool(const QStringList&)>& done, int timeoutMs = 10000);
    // Reads what arrived for a short while, then returns everything so far.
    QStringList settle(int quietMs = 300);
    QStringList events;
    // The keysyms of the key presses but modifiers, in order (as the receiver's layout reads them).
    QList<unsigned long> pressedKeysyms;

    // Whether the X server reports any key or button as down.
    bool anythingHeld() const;
    QPoint pointerPosition() const;

private:
    void readPending();

    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    int m_opcode = 0;
};

