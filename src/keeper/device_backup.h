#pragma once

#include "keeper/device_diff.h"
#include "session/wanted_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

class DeviceReader;

// A device's whole memory and properties at one moment, as a backup file holds them.
struct DeviceBackup {
    static constexpr int FormatVersion = 1;
    static constexpr int MaxMemorySize = 1 << 20;

    DeviceIdentity identity; // model and the serial the device reported
    QDateTime created;
    QByteArray memory; // from address 0, the device's whole memory
    QMap<int, QByteArray> properties; // the non-empty properties, 0-255

    // The file: readable JSON with a SHA-256 checksum over everything else (see docs/reference.md).
    QByteArray toFile() const;
    // Refuses (with a message naming what is wrong) a file that is not a backup, of a newer
    // version, with a checksum that does not match, or with values no device has.
    static std::optional<DeviceBackup> fromFile(const QByteArray& bytes, QString* error);
};

// Reads the device's memory (its size found by probing) and its 256 properties.
std::optional<DeviceBackup> readDeviceBackup(
    DeviceReader& reader, const QString& key, const DeviceIdentity& identity, QString* error);

// The stretches where the device (current) differs from the backup: memory runs and the backup's
// properties, whole. A property the device gained since the backup is left as it is.
QVector<Stretch> backupDifferences(const DeviceBackup& backup, const DeviceBackup& current);
