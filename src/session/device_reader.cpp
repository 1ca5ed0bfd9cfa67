/*
 * Implements DeviceReader over the device library. Each read maps the device key to its
 * "DevicePath" through the DeviceMap and gives nothing when that path is empty. Otherwise it
 * forwards to devices_handler, splitting memory reads into library-sized pieces.
 */
#include "session/device_reader.h"

#include "device_table_layout.h"
#include "devices/device_map.h"
#include "devices/device_table.h"

LibraryDeviceReader::LibraryDeviceReader(devices_handler& library, const DeviceMap* devices)
    : m_library(library)
    , m_devices(devices)
{
}

QString LibraryDeviceReader::pathOf(const QString& key) const
{
    // A key the map lacks, or an entry without "DevicePath", gives an empty path, which every read
    // treats as a device that is gone.
    return m_devices->find(key).value(QLatin1String("DevicePath")).toString();
}

std::optional<QByteArray> LibraryDeviceReader::readProperty(const QString& key, int property)
{
    const QString path = pathOf(key);
    // The range check comes before the narrowing, so 256 is refused rather than wrapping to
    // property 0.
    if (path.isEmpty() || property < 0 || property > 255)
        return std::nullopt;
    return m_library.readProperty(path, std::uint8_t(property));
}

std::optional<QByteArray> LibraryDeviceReader::readMemory(const QString& key, quint32 address, int size)
{
    const QString path = pathOf(key);
    if (path.isEmpty() || size < 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(size);
    // Reads pieces of at most ReadDataMax bytes at advancing addresses; a size of 2×ReadDataMax+1
    // takes three requests, and size 0 makes none. One failed piece discards everything read so
    // far.
    while (out.size() < size) {
        const int piece = qMin(size - out.size(), int(devtable::ReadDataMax));
        bool ok = false;
        const QByteArray buffer = m_library.readAddress(path, address + quint32(out.size()), quint32(piece), &ok);
        if (!ok)
            return std::nullopt;
        // Each returned buffer begins with ReadHeaderSize header bytes, which are skipped.
        out.append(buffer.constData() + devtable::ReadHeaderSize, piece);
    }
    return out;
}

std::optional<QString> LibraryDeviceReader::readSerial(const QString& key)
{
    const QString path = pathOf(key);
    if (path.isEmpty())
        return std::nullopt;
    // The serial comes from a fresh library listing, not the cached map, matched by path.
    const DeviceMapData listed = devicesFromTable(m_library.dcDevices());
    for (const DeviceInfo& device : listed) {
        if (device.devicePath() == path)
            return device.sn().toString();
    }
    return std::nullopt;
}
