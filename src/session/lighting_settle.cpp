/*
 * Tracks, per device file stem, its latest lighting frame and recent frame times. offer flags a
 * stream when four frames fall within two seconds. takeSettled returns and forgets the devices
 * that have been quiet for a second.
 */
#include "session/lighting_settle.h"

void LightingSettle::offer(const DeviceIdentity& device, const QByteArray& frame, qint64 nowMs)
{
    Pending& pending = m_devices[device.fileStem()];
    pending.identity = device;
    pending.frame = frame;
    pending.times.push_back(nowMs);
    while (!pending.times.empty() && pending.times.front() < nowMs - WindowMs)
        pending.times.pop_front();
    pending.streaming = int(pending.times.size()) >= StreamFrames;
}

QVector<QPair<DeviceIdentity, QByteArray>> LightingSettle::takeSettled(qint64 nowMs)
{
    QVector<QPair<DeviceIdentity, QByteArray>> settled;
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (it->times.empty() || nowMs - it->times.back() < QuietMs) {
            ++it;
            continue;
        }
        // A stream's last frame is dropped without being returned, so an animation is never kept.
        if (!it->streaming)
            settled.append({ it->identity, it->frame });
        it = m_devices.erase(it);
    }
    return settled;
}
