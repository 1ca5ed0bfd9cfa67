#pragma once

#include <QByteArray>
#include <QVector>

// Where a report's changes go: key and button transitions, movement and wheel notches.
class InputTransitionSink {
public:
    virtual ~InputTransitionSink();
    virtual void key(int evdevCode, bool down) = 0;
    // bit: the report's button bit (0 left, 1 right, 2 middle, 3 and 4 the side buttons).
    virtual void button(int bit, bool down) = 0;
    virtual void motion(int dx, int dy) = 0;
    // Positive: away from the user.
    virtual void wheel(int notches) = 0;
};

// The keys and buttons the virtual device holds, driven by its 65-byte reports. Each report
// carries the whole state of its kind, so a report turns into the releases of what it leaves
// out, then the presses of what is new, then its movement and wheel.
class HidReportState {
public:
    // False (and nothing changes) when the report is not a keyboard or mouse report.
    bool apply(const QByteArray& report, InputTransitionSink& sink);
    // Releases every key and button held.
    void releaseAll(InputTransitionSink& sink);
    bool holdsAnything() const { return !m_keys.isEmpty() || m_buttons != 0; }
    const QVector<int>& heldKeys() const { return m_keys; }

private:
    void setKeys(const QVector<int>& keys, InputTransitionSink& sink);
    void setButtons(quint8 buttons, InputTransitionSink& sink);

    QVector<int> m_keys; // evdev codes, in press order
    quint8 m_buttons = 0;
};
