#pragma once

#include <QByteArray>
#include <QString>

// Device operations addressed by device key and text parameters, as the page
// commands and the encoder use them. Numbers arrive as texts: addresses are
// hexadecimal ("0x" optional, reading stops at the first non-hex character,
// no digits gives 0), sizes, counts and properties decimal (invalid gives 0),
// byte lists hexadecimal parts joined by "," (empty parts kept). Every
// operation answers false when the device library or its export is missing.
class DeviceOperations {
public:
    virtual ~DeviceOperations() = default;

    // Reset mode 2 of the device named by key; false for an unknown key.
    virtual bool ResetDevice(const QString& key) = 0;
    // Reset mode 3 (button data) of the device named by key; false for an unknown key.
    virtual bool ResetButtonData(const QString& key) = 0;
    // True when size bytes at address read back as zero.
    virtual bool IsRegionBlank(const QString& key, const QString& address, const QString& size) = 0;
    // Writes size zero bytes at address.
    virtual bool ClearRegion(const QString& key, const QString& address, const QString& size) = 0;
    // Writes the byte list at address; false (nothing written) when its part count is not size.
    virtual bool WriteRegion(const QString& key, const QString& address, const QString& size, const QString& bytes)
        = 0;
    // Writes the byte list to property; false (nothing written) when its part count is not count or the key is unknown.
    virtual bool WriteProperty(const QString& key, const QString& property, const QString& bytes, const QString& count)
        = 0;
    // Writes the UTF-8 bytes of text (as many as it has characters) to property with tag 0x1016.
    virtual bool WriteDeviceProperty(
        const QString& key, const QString& property, const QString& text, const QString& unused)
        = 0;
    // Sends a 1024-byte lighting frame; false for an unknown key.
    virtual bool NotifyRgb(const QString& key, const QByteArray& frame) = 0;
};
