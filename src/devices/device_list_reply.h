#pragma once

#include "devices/device_table.h"

#include <QString>

// The reply text of "GetDevicesList": every device object in key order, as a
// compact JSON array. Written straight from the texts, without building JSON
// objects first, and byte for byte what QJsonDocument writes for the same
// objects: members in name order, texts escaped the same way (a lone
// surrogate as "\udxxx", other control characters as "\u00xx", lower-case).
QString deviceListReply(const DeviceMapData& devices);
