#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

using DeviceMapData = QMap<QString, QJsonObject>;

// Turns a filled device table into the device map (key -> device object with
// "DevicePath", "Sn", "Version", "LastVersionNum", "KRVersion"). A table shorter
// than the full size, or a count above 20, never makes it read past the buffer.
DeviceMapData devicesFromTable(const QByteArray& table);
