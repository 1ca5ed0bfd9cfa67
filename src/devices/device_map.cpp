/*
 * Serializes every access to the shared device list with one mutex: each reader copies what it
 * needs (the whole list, one JSON object, a path or a yes/no) while holding the lock, and replace
 * swaps in a new list.
 */
#include "device_map.h"

#include <QMutexLocker>

DeviceMapData DeviceMap::devices() const
{
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

QJsonObject DeviceMap::find(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const DeviceInfo* device = m_devices.find(key);
    return device ? device->toJson() : QJsonObject();
}

QString DeviceMap::pathOf(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const DeviceInfo* device = m_devices.find(key);
    return device ? device->devicePath().toString() : QString();
}

bool DeviceMap::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_devices.contains(key);
}

void DeviceMap::replace(DeviceMapData devices)
{
    QMutexLocker lock(&m_mutex);
    // The old list is released outside the lock, with devices.
    std::swap(m_devices, devices);
}
