#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ctl {

// A text member of a reply object; empty when it is missing or not text.
QString member(const QJsonObject& object, const char* name);

// One device of the host's device list.
struct ListedDevice {
    QString key; // what requests name it by: its "Version", or a boot loader's "DevicePath"
    QString serial; // "Sn"; empty for a boot loader
    QString firmware; // "LastVersionNum"
    bool bootLoader = false;
    QJsonObject object; // as the host listed it
};

// The devices of a "GetDevicesList" reply text; nullopt when the text is not a JSON array.
std::optional<QList<ListedDevice>> readDeviceList(const QString& text);

// The device a person named: the key itself, else the one key equal to it in any case, else the one key that
// contains it in any case. On no match or several, key is empty and error says so in plain words.
struct DeviceChoice {
    QString key;
    QString error;
};
DeviceChoice chooseDevice(const QList<ListedDevice>& devices, const QString& typed);

// A data block of a "GetDeviceSettings" reply, as "WriteDeviceMultimedia" writes it.
struct DataBlock {
    QString name;
    QString index;
    QString length;
    QString value; // "DrviceDataCode"; empty for a block no request can write
};
// Whether a block's name is a DPI stage's ("Dpi0", "Dpi1", ...).
bool isDpiStageName(const QString& name);
// The blocks that are DPI stages ("Dpi0", "Dpi1", ...), stage 1 first.
QList<DataBlock> dpiStages(const QJsonObject& settings);

// The button of mode whose "TaskIndex" or "Name" is typed; nullopt when the settings have none.
std::optional<QJsonObject> findButton(const QJsonObject& settings, const QString& mode, const QString& typed);

// What "CustomButton" writes for a function the person typed.
struct Assignment {
    QString taskType;
    QString task;
};
// Reads function against the host's function map (the XML text of "GetLocalConf" "D2.0"): "disabled" clears the
// button; a map row with a full code is a device function ("MOUSE"); one to three keys of the map joined by "+" are
// a key combination ("HOTKEY"); "N|X|Y" is a DPI step ("DPI"). Anything else: nullopt, with error in plain words.
std::optional<Assignment> readFunction(const QByteArray& functionMap, const QString& function, QString* error);

} // namespace ctl
