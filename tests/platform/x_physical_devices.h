#pragma once

#include <QSet>
#include <QVector>

struct _XDisplay;

// Plays the server's own slave keyboard and mouse as if a person used them (XTest on the
// slave devices), so their events go where the physical devices' events go, grabs included.
class XPhysicalDevices {
public:
    XPhysicalDevices();
    // Releases the keys and buttons still held and attaches the keyboard again, so a failed test
    // leaves the server as it found it.
    ~XPhysicalDevices();
    XPhysicalDevices(const XPhysicalDevices&) = delete;
    XPhysicalDevices& operator=(const XPhysicalDevices&) = delete;

    // Finds the first slave keyboard and mouse that are not XTest devices.
    bool open();
    void key(int xKeycode, bool down);
    void button(int xButton, bool down);
    void move(int dx, int dy);
    // Whether another client holds the slave keyboard grabbed (probed with a grab of our own).
    bool keyboardGrabbed();
    // Holds the slave keyboard grabbed as another program would (a menu, a drag), or lets it go.
    bool holdKeyboard(bool hold);
    // Detaches the slave keyboard from its master as a user can, or attaches it again.
    bool floatKeyboard(bool floating);

private:
    _XDisplay* m_display = nullptr;
    void* m_keyboard = nullptr; // XDevice*, an unnamed struct of XInput.h
    void* m_mouse = nullptr;
    int m_keyboardId = 0;
    int m_keyboardMaster = 0;
    bool m_holding = false;
    bool m_floating = false;
    QSet<int> m_heldKeys;
    QSet<int> m_heldButtons;
};
