#pragma once

#include "ctl_devices.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace ctl {

// The plain texts a person reads; each ends with "\n".

// One line per device: key, serial, firmware.
QString describeDevices(const QList<ListedDevice>& devices);
// A "GetDeviceSettings" object: identity, profile, DPI stages, the other data blocks, the buttons by mode.
QString describeSettings(const QJsonObject& settings);
// A game mode state object ({"On":..,"Mode":..,"Devices":[..]}).
QString describeGameMode(const QJsonObject& state);
// What a button does, from its "GetDeviceSettings" entry: its task, "disabled", or its raw bytes.
QString describeTask(const QJsonObject& button);
// The reason in a failure text: "<command> failed: <reason>" gives the reason, any other text itself.
QString failureReason(const QString& text, const QString& command);

} // namespace ctl
