#pragma once

#include "platform/input_filter.h"
#include "platform/linux/x11_release_channel.h"

#include <QMutex>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <deque>

struct _XDisplay;
union _XEvent;

// The key filter on an X server: grabs every physical slave keyboard and mouse through
// XInput2 (XIGrabDevice; the XTest devices are never taken, so what is written back and what
// macros play passes), delivers their events as strokes, and writes strokes back through
// XTest. Keys are set-1 make codes with the E0 flag (keys without one travel as 0x100 + evdev
// code); buttons 1-3 and 8/9 are the button flags, the wheel (4/5) and its tilt (6/7) the
// wheel flags with 120 per notch, movement the raw relative motion. Every key and button it
// wrote back as pressed is released when it lets the devices go.
class Xi2InputFilter : public InputFilter {
public:
    // A device another client holds when the filter opens is asked for again for grabWaitMs.
    explicit Xi2InputFilter(int grabWaitMs = 2000);
    ~Xi2InputFilter() override;

    bool available() override;
    bool open() override;
    bool receive(InputStroke* stroke) override;
    bool send(const InputStroke& stroke) override;
    void close() override;
    void releaseNow() override { m_release.releaseHeld(); }

    // The devices taken by the last open(), as "id:name".
    QStringList grabbedDevices() const;

private:
    struct Device {
        int id = 0;
        int number = 0; // 1..10 keyboards, 11..20 mice
        QString name;
    };

    bool takeDevices();
    // One round: grabs every slave keyboard and mouse not taken yet; false while another
    // client holds one of them.
    bool takeFreeDevices();
    // A floating device nobody holds was detached by the user and is left alone.
    bool isFloatedForGood(int id);
    // Grabs one device and notes it with the first free number of its kind; the X status.
    int grab(int id, const QString& name, bool keyboard);
    int freeNumber(bool keyboard) const;
    void letGo();
    // Tells the base class which devices are taken now.
    void noteTakenDevices();
    void translate(_XEvent* event);
    const Device* deviceOf(int id) const;
    void queueButton(const Device& device, int xButton, bool down);
    void fakeKey(int xKeycode, bool down);
    void fakeButton(int xButton, bool down);

    const int m_grabAttempts;
    _XDisplay* m_display = nullptr;
    int m_opcode = 0;
    std::atomic<bool> m_opened { false };
    std::atomic<bool> m_broken { false };
    QVector<Device> m_devices;
    bool m_rescan = false; // a device was plugged in or attached: look for devices to take
    int m_rescanAttempts = 0; // retries left while another client holds one of them
    std::deque<InputStroke> m_pending;
    QMutex m_mutex; // every Xlib call on m_display
    int m_wake[2] = { -1, -1 };
    std::atomic<bool> m_closed { false };
    X11ReleaseChannel m_release;
};
