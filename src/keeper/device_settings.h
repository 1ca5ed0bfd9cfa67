#pragma once

#include "session/device_sessions.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

class FunctionMap;

// The factory value of every setting the model of the device key lays out (its buttons in every mode
// and its data blocks), by property, where it is known.
QMap<int, QByteArray> factorySettings(const QString& key, const FunctionMap& map);

// What a device holds now, in the pages' own request terms ("GetDeviceSettings"): every button of
// every mode as the "CustomButton" members that write it, every data block as "WriteDeviceMultimedia"
// writes it, the kept per-key lighting frame, serial, firmware and active profile. Each entry says
// where it comes from: "device" (read from it now), "store" (what was last written, where the library
// cannot read it back) or "default" (the model's built-in table). The device wins over the store.
QJsonObject readDeviceSettings(const DeviceSession& session, DeviceReader& reader,
    const std::optional<WantedState>& wanted, const QString& activeProfile, const FunctionMap& map);
