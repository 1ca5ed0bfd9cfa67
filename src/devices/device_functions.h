#pragma once

#include "devices/device_map.h"
#include "devices/device_operations.h"
#include "devices/devices_handler.h"

// Device operations by device key: the key is looked up in the device map and
// the device's "DevicePath" handed to the library. Holds no state of its own
// between calls, so one object serves several threads.
class DeviceFunctions : public devices_handler, public DeviceOperations {
public:
    DeviceFunctions(const QString& libraryPath, const DeviceMap* devices);

    // Lists the attached supported devices as a new device map.
    DeviceMapData ListDevices();

    bool ResetDevice(const QString& key) override;
    bool ResetButtonData(const QString& key) override;
    bool IsRegionBlank(const QString& key, const QString& address, const QString& size) override;
    bool ClearRegion(const QString& key, const QString& address, const QString& size) override;
    bool WriteRegion(const QString& key, const QString& address, const QString& size, const QString& bytes) override;
    bool WriteProperty(
        const QString& key, const QString& property, const QString& bytes, const QString& count) override;
    bool WriteDeviceProperty(
        const QString& key, const QString& property, const QString& text, const QString& unused) override;
    bool NotifyRgb(const QString& key, const QByteArray& frame) override;

private:
    QString pathOf(const QString& key) const;

    const DeviceMap* m_devices;
};
