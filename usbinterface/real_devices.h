#pragma once

#include "lab_model.h"

#include <QVector>

// Attached devices of vendor 0x258A found through hidapi, described as lab
// devices of the "collection" kind so that discovery lists them by vendor and
// product id. Nothing else is simulated for them: their wire protocol is not
// ours, so every operation on their paths is refused.
QVector<LabDevice> realDevices();
