#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// Which device a wanted state belongs to: its model (the device key, for a listed
// device its identity) and the serial it reported when first seen.
struct DeviceIdentity {
    QString model;
    QString serial;

    // From a device object of the device map ("Version", "Sn").
    static DeviceIdentity fromDevice(const QJsonObject& device);
    bool isValid() const { return !model.isEmpty(); }
    // A file name stem made only of safe characters: anything else is written as %XX.
    QString fileStem() const;
    bool operator==(const DeviceIdentity& o) const { return model == o.model && serial == o.serial; }
};

// What the user last set on one device and wants back after a replug, a resume or a
// firmware update. Memory regions never overlap or touch (writes are merged).
struct WantedState {
    static constexpr int SchemaVersion = 1;
    // Hostile-file bounds: more than any device of ours holds.
    static constexpr int MaxMemoryRegions = 4096;
    static constexpr quint32 MaxMemoryEnd = 1u << 20;
    static constexpr int MaxValueSize = 2048;
    static constexpr int LightingFrameSize = 1024;

    DeviceIdentity identity;
    QDateTime lastSeen;
    QMap<int, QByteArray> properties; // property number (0-255) -> bytes
    std::optional<QString> serial; // the serial-number text written to the device
    QMap<quint32, QByteArray> memory; // address -> bytes
    QByteArray lighting; // the last static lighting frame (1024 bytes), empty when none

    bool isEmpty() const { return properties.isEmpty() && !serial && memory.isEmpty() && lighting.isEmpty(); }
    // Writes bytes over the memory at address, merging with the regions it overlaps or touches.
    void recordMemory(quint32 address, const QByteArray& bytes);
    // How many stretches a re-apply of everything would write (the lighting frame included).
    int regionCount() const;

    QJsonObject toJson() const;
    // Validates every field and names the first bad one ("properties.300: not a property number");
    // a newer schema is refused.
    static std::optional<WantedState> fromJson(const QJsonObject& json, QString* error);
};

// Hexadecimal byte text "0a,ff,07" and back; nothing for text that is not such a list.
namespace keeper {
QString hexText(const QByteArray& bytes);
std::optional<QByteArray> parseHexText(const QString& text);
} // namespace keeper
