#pragma once

#include "devices/device_access.h"

// Device access without checks or records, for the device family's own tests: one library handle
// and one device map, as the sessions hold them.
class PlainDeviceAccess : public DeviceAccess {
public:
    explicit PlainDeviceAccess(const QString& libraryPath)
        : m_functions(libraryPath, &m_map)
    {
    }

    DeviceMapData refresh() override
    {
        DeviceMapData listed = m_functions.ListDevices();
        m_map.replace(listed);
        return listed;
    }
    const DeviceMap& devices() const override { return m_map; }
    DeviceFunctions& library() override { return m_functions; }
    DeviceOperations& writer() override { return m_functions; }

private:
    DeviceMap m_map;
    DeviceFunctions m_functions;
};
