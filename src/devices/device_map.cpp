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
    return m_devices.value(key);
}

bool DeviceMap::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_devices.contains(key);
}

void DeviceMap::replace(const DeviceMapData& devices)
{
    QMutexLocker lock(&m_mutex);
    m_devices = devices;
}
