#pragma once

#include "session/wanted_state.h"

#include <QByteArray>
#include <QMap>
#include <QVector>

#include <deque>

// Tells static lighting from animation. The pages send lighting frames both when the
// user picks colours and, many times a second, while music plays; only a frame that
// stays for a while and did not end a stream of frames is a setting worth keeping.
class LightingSettle {
public:
    static constexpr qint64 QuietMs = 1000;
    static constexpr qint64 WindowMs = 2000;
    static constexpr int StreamFrames = 4;

    void offer(const DeviceIdentity& device, const QByteArray& frame, qint64 nowMs);
    // The frames quiet for QuietMs that were not part of a stream; forgets every quiet device.
    QVector<QPair<DeviceIdentity, QByteArray>> takeSettled(qint64 nowMs);
    bool isEmpty() const { return m_devices.isEmpty(); }
    // Drops what waits for the device (a frame set since then replaces it).
    void forget(const DeviceIdentity& device) { m_devices.remove(device.fileStem()); }

private:
    struct Pending {
        DeviceIdentity identity;
        QByteArray frame;
        std::deque<qint64> times;
        bool streaming = false;
    };
    QMap<QString, Pending> m_devices;
};
