#pragma once

#include "devices/devices_handler.h"

#include <QString>

#include <optional>

class DeviceMap;

// Reads back what a device holds, by device key, to verify writes and compare
// devices with their wanted state. Each read answers nothing when the device is
// gone or refuses it.
class DeviceReader {
public:
    virtual ~DeviceReader() = default;

    // The bytes the device holds for property (0-255).
    virtual std::optional<QByteArray> readProperty(const QString& key, int property) = 0;
    // size bytes of memory at address, read in as many pieces as the library needs.
    virtual std::optional<QByteArray> readMemory(const QString& key, quint32 address, int size) = 0;
    // The serial number the device reports in the device listing.
    virtual std::optional<QString> readSerial(const QString& key) = 0;
};

// The reader over the device library, with keys looked up in a device map. Neither is owned.
class LibraryDeviceReader : public DeviceReader {
public:
    LibraryDeviceReader(devices_handler& library, const DeviceMap* devices);

    std::optional<QByteArray> readProperty(const QString& key, int property) override;
    std::optional<QByteArray> readMemory(const QString& key, quint32 address, int size) override;
    std::optional<QString> readSerial(const QString& key) override;

private:
    QString pathOf(const QString& key) const;

    devices_handler& m_library;
    const DeviceMap* m_devices;
};
