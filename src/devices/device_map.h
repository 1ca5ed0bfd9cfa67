#pragma once

#include "device_table.h"

#include <QMutex>

// The device map shared between the GUI thread, which replaces it on each
// listing, and the encoder and firmware threads, which look keys up in it.
// Readers get copies, so a replacement never changes what a reader holds.
class DeviceMap {
public:
    DeviceMapData devices() const;
    // The device object under key; empty (members read as "") when absent.
    QJsonObject find(const QString& key) const;
    // The "DevicePath" of the device under key; "" when absent or without one.
    QString pathOf(const QString& key) const;
    bool contains(const QString& key) const;
    void replace(DeviceMapData devices);

private:
    mutable QMutex m_mutex;
    DeviceMapData m_devices;
};
