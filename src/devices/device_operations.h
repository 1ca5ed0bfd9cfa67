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
    // True when size bytes at address read back as zero; false for a size above 240, which the
    // 256-byte read buffer cannot hold.
    virtual bool IsRegionBlank(const QString& key, const QString& address, const QString& size) = 0;
    // Writes size zero bytes at address; false for a size outside 0 to 2048.
    virtual bool ClearRegion(const QString& key, const QString& address, const QString& size) = 0;
    // Writes the byte list at address; false (nothing written) when its part count is not size or
    // size is above 2048.
    virtual bool WriteRegion(const QString& key, const QString& address, const QString& size, const QString& bytes) = 0;
    // Writes the byte list to property; false (nothing written) when its part count is not count, count
    // is above 2048, or the key is unknown.
    virtual bool WriteProperty(const QString& key, const QString& property, const QString& bytes, const QString& count)
        = 0;
    // Writes the UTF-8 bytes of text (all of them, its byte length as the length) to property with tag
    // 0x1016; false for an unknown key or a text of more than 2048 bytes.
    virtual bool WriteDeviceProperty(
        const QString& key, const QString& property, const QString& text, const QString& unused)
        = 0;
    // Sends a 1024-byte lighting frame (a shorter one is padded with zeros); false for an unknown key or
    // a longer frame.
    virtual bool NotifyRgb(const QString& key, const QByteArray& frame) = 0;
    // The same for a frame the user set (not a preview or an animation): where settings are kept, it is
    // kept at once.
    virtual bool NotifyRgbSetting(const QString& key, const QByteArray& frame) { return NotifyRgb(key, frame); }
};
