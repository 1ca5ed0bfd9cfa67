/*
 * Translates device keys into device paths and calls the devices_handler library functions with
 * checked sizes and with bytes decoded from text. Keys resolve through the DeviceMap given at
 * construction. ListDevices does not update that map itself: it only returns a new map built from
 * the library's device table.
 */
#include "device_functions.h"

#include "device_table_layout.h"
#include "devices/device_text.h"

DeviceFunctions::DeviceFunctions(const QString& libraryPath, const DeviceMap* devices)
    : devices_handler(libraryPath)
    , m_devices(devices)
{
}

DeviceMapData DeviceFunctions::ListDevices()
{
    return devicesFromTable(dcDevices());
}

QString DeviceFunctions::pathOf(const QString& key) const
{
    return m_devices->pathOf(key);
}

bool DeviceFunctions::ResetDevice(const QString& key)
{
    // An unknown key fails before the library is called; reset gets 2 here and 3 in
    // ResetButtonData.
    return m_devices->contains(key) && reset(pathOf(key), 2);
}

bool DeviceFunctions::ResetButtonData(const QString& key)
{
    return m_devices->contains(key) && reset(pathOf(key), 3);
}

bool DeviceFunctions::IsRegionBlank(const QString& key, const QString& address, const QString& size)
{
    const int n = devicetext::decimal(size);
    // Reads at most ReadDataMax bytes; a negative count fails.
    if (n < 0 || n > int(devtable::ReadDataMax))
        return false;
    const QByteArray buffer = readAddress(pathOf(key), devicetext::address(address), std::uint32_t(n));
    // The read buffer starts with ReadHeaderSize bytes ahead of the data, so the region is the n
    // bytes after them. The region counts as blank when every one of those bytes is zero.
    const QByteArray data = buffer.mid(int(devtable::ReadHeaderSize), n);
    return data.count('\0') == data.size();
}

bool DeviceFunctions::ClearRegion(const QString& key, const QString& address, const QString& size)
{
    const int n = devicetext::decimal(size);
    // The limit here is WriteBufferSize, not the read limit.
    if (n < 0 || n > int(devtable::WriteBufferSize))
        return false;
    return writeAddress(pathOf(key), QByteArray(), devicetext::address(address), std::uint32_t(n));
}

bool DeviceFunctions::WriteRegion(const QString& key, const QString& address, const QString& size, const QString& bytes)
{
    const int n = devicetext::decimal(size);
    const auto data = devicetext::byteList(bytes, n);
    // Fails when byteList gives no bytes for the text and count, or when the count passes
    // WriteBufferSize.
    if (!data || n > int(devtable::WriteBufferSize))
        return false;
    return writeAddress(pathOf(key), *data, devicetext::address(address), std::uint32_t(n));
}

bool DeviceFunctions::WriteProperty(
    const QString& key, const QString& property, const QString& bytes, const QString& count)
{
    if (!m_devices->contains(key))
        return false;
    const int n = devicetext::decimal(count);
    const auto data = devicetext::byteList(bytes, n);
    if (!data || n > int(devtable::WriteBufferSize))
        return false;
    // Only the low 8 bits of the property number are kept, so "258" selects property 2.
    return writeProperty(pathOf(key), *data, std::uint8_t(devicetext::decimal(property) & 0xFF), n);
}

bool DeviceFunctions::WriteDeviceProperty(
    const QString& key, const QString& property, const QString& text, const QString&)
{
    if (!m_devices->contains(key))
        return false;
    // The length is the UTF-8 byte count: counting characters would cut a
    // non-ASCII text short in the middle of a character.
    const QByteArray utf8 = text.toUtf8();
    return writeDeviceProperty(pathOf(key), utf8, std::uint8_t(devicetext::decimal(property) & 0xFF), utf8.size());
}

bool DeviceFunctions::NotifyRgb(const QString& key, const QByteArray& frame)
{
    return m_devices->contains(key) && notifyRgbDevice(pathOf(key), frame);
}
