#pragma once

#include "devices/device_functions.h"
#include "devices/device_map.h"
#include "devices/device_operations.h"

// How the device families reach devices: through the process's one owner of device access
// (the device sessions), never through a library handle or a device map of their own.
class DeviceAccess {
public:
    virtual ~DeviceAccess() = default;

    // Lists the attached devices now; the listing replaces the one device map. GUI thread.
    virtual DeviceMapData refresh() = 0;
    // The devices of the latest listing, by device key. Any thread.
    virtual const DeviceMap& devices() const = 0;
    // The one handle on the device library (unchecked, unrecorded calls: listing, firmware).
    virtual DeviceFunctions& library() = 0;
    // The checked, recording writer every setting goes through. Any thread.
    virtual DeviceOperations& writer() = 0;
};
