#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// One keystroke or mouse event of one input device, as the filter reads it. Devices 1 to 10
// are keyboards, 11 to 20 mice. Keys are set-1 make codes; state bit 0 is key-up, bit 1 the
// E0 prefix. A mouse event carries the button flags (0x001 left down, 0x002 left up, 0x004
// right down ... 0x200 forward up), the wheel data in rolling and the relative movement.
struct InputStroke {
    enum KeyState : quint16 { KeyUp = 0x01, KeyE0 = 0x02 };

    int device = 0;
    quint16 code = 0; // keyboards: make code
    quint16 state = 0; // keyboards: key state; mice: button flags
    quint16 flags = 0; // mice: movement flags
    qint16 rolling = 0; // mice: wheel data
    qint32 x = 0;
    qint32 y = 0;
    quint32 information = 0;
    QString hardwareId; // the device's hardware id

    bool isKeyboard() const { return device >= 1 && device <= 10; }
    bool isMouse() const { return device >= 11 && device <= 20; }
    bool operator==(const InputStroke& other) const;
};

// Every stroke of every physical keyboard and mouse passes through the filter before the
// system sees it; a stroke not written back is swallowed.
class InputFilter {
public:
    virtual ~InputFilter();
    // Whether the devices could be taken now (nothing is taken by asking).
    virtual bool available() = 0;
    // Takes every physical keyboard and mouse; false when none can be taken.
    virtual bool open() = 0;
    // Blocks for the next stroke; false when input has ended or close() was called.
    virtual bool receive(InputStroke* stroke) = 0;
    // Passes a stroke on to the system unchanged; false when it was lost.
    virtual bool send(const InputStroke& stroke) = 0;
    // Any thread: lets every device go (nothing stays held or grabbed) and wakes receive().
    virtual void close() = 0;
    // Releases every key and button that strokes written back left held, without locks or
    // allocation: callable from a signal handler. Grabs end with the process.
    virtual void releaseNow() = 0;

    // Any thread: the names of the devices taken now, in the order they were taken; empty
    // while nothing is (closed, or every device lost).
    QStringList takenDevices() const;
    // Called on the thread that took or let go of a device, whenever the list above changed;
    // it must return at once (post the news elsewhere). Set before open().
    void setTakenDevicesHandler(std::function<void()> handler);

protected:
    // Each backend tells the list whenever it took, lost or let go of a device.
    void setTakenDevices(const QStringList& names);

private:
    mutable QMutex m_takenMutex;
    QStringList m_taken;
    std::function<void()> m_takenHandler;
};
