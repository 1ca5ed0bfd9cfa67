#pragma once

#include "platform/input_filter.h"

#include <QMutex>
#include <QQueue>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

// Strokes pushed by a test come out of receive(); strokes written back are recorded.
class FakeInputFilter : public InputFilter {
public:
    bool available() override;
    bool open() override;
    bool receive(InputStroke* stroke) override;
    bool send(const InputStroke& stroke) override;
    void close() override;
    void releaseNow() override { ++m_emergencyReleases; }

    // Test controls.
    void setAvailable(bool available);
    // The devices open() takes (a keyboard and a mouse unless set).
    void setDeviceNames(const QStringList& names);
    // A taken device is unplugged: it leaves the taken list, the others stay.
    void loseDevice(const QString& name);
    void pushStroke(const InputStroke& stroke);
    // receive() returns false once the pushed strokes are used up.
    void endInput();
    bool isOpen() const;
    int closeCount() const;
    int emergencyReleases() const { return m_emergencyReleases.load(); }
    QVector<InputStroke> writtenStrokes() const;

private:
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    bool m_available = true;
    bool m_open = false;
    bool m_ended = false;
    QStringList m_deviceNames { QStringLiteral("fake keyboard"), QStringLiteral("fake mouse") };
    int m_closes = 0;
    std::atomic<int> m_emergencyReleases { 0 };
    QQueue<InputStroke> m_pending;
    QVector<InputStroke> m_written;
};
