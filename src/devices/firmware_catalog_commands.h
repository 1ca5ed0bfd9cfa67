#pragma once

#include "commands/command_dispatcher.h"
#include "devices/firmware_catalog.h"

#include <QObject>

class DeviceMap;

// "GetFirmwareOffer" {"Version": device key}: what the catalog offers the device, as
// {"Installed": "10", "Available": "11", "File": "/…/image.bin"} ("Available" and "File" empty when
// nothing newer is known); failure "GetFirmwareOffer failed: no device KEY" for a device not listed.
// The page updates with "ExecuteUpdateFirmware" and the file given: a copy of the catalog's image in
// the temporary folder, made for that update.
class FirmwareCatalogCommands : public QObject {
    Q_OBJECT
public:
    FirmwareCatalogCommands(
        FirmwareCatalog catalog, const DeviceMap& devices, QString tempFolder, QObject* parent = nullptr);

    void registerWith(CommandDispatcher& dispatcher);
    void GetFirmwareOffer(const QJsonObject& request, ReplyFn reply);

private:
    FirmwareCatalog m_catalog;
    const DeviceMap& m_devices;
    QString m_tempFolder;
};
