/*
 * Turns host replies into plain values and matches what a person typed against them. Device list
 * text becomes ListedDevice entries, which chooseDevice searches by key; a settings object yields
 * its DPI stage blocks and its buttons; and the function map XML, read into a Task to Code table,
 * decides whether a typed function is a device function, a key combination, a DPI step or
 * "disabled". Nothing here does I/O, and errors come back as plain sentences for the caller to
 * print.
 */
#include "ctl_devices.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace ctl {

QString member(const QJsonObject& object, const char* name)
{
    // A missing member, or one holding a number, object or array, gives an empty string, so
    // callers test isEmpty rather than presence.
    return object.value(QLatin1String(name)).toString();
}

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString keyList(const QList<ListedDevice>& devices)
{
    QStringList keys;
    for (const ListedDevice& device : devices)
        keys << device.key;
    return keys.join(QStringLiteral(", "));
}

// Task → Code of every row of the map, the first row of a task winning.
QHash<QString, QString> mapRows(const QByteArray& functionMap)
{
    QHash<QString, QString> rows;
    // Every start element named "key" counts, at any depth, so the map's outer structure does not
    // matter.
    QXmlStreamReader reader(functionMap);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("key"))
            continue;
        const QString task = reader.attributes().value(QLatin1String("Task")).toString();
        // Rows without a Task are skipped; a later row repeating a Task never replaces the first
        // one's Code.
        if (!task.isEmpty() && !rows.contains(task))
            rows.insert(task, reader.attributes().value(QLatin1String("Code")).toString());
    }
    return rows;
}

// A device function's code: "0x01,0x21,0x00,0x00", four or more items written in hex with "0x".
bool isFunctionCode(const QString& code)
{
    // Only the item count and the first item's "0x" are checked; an empty or missing code splits
    // into one item and fails.
    const QStringList items = code.split(QLatin1Char(','));
    return items.size() >= 4 && items.first().startsWith(QLatin1String("0x"));
}

// A key's code: one hex item without "0x" ("04", "1").
bool isKeyCode(const QString& code)
{
    // Static so the pattern is compiled once; it allows one or two hex digits and nothing else, so
    // "0x04" or "" do not match.
    static const QRegularExpression key(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    return key.match(code).hasMatch();
}

} // namespace

std::optional<QList<ListedDevice>> readDeviceList(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray())
        return std::nullopt;
    QList<ListedDevice> devices;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        ListedDevice device;
        // A boot loader entry is recognised by having a DevicePath but no serial; any entry with
        // "Sn" is a normal device even if it also has DevicePath.
        device.bootLoader = object.contains(QLatin1String("DevicePath")) && !object.contains(QLatin1String("Sn"));
        device.key = device.bootLoader ? member(object, "DevicePath") : member(object, "Version");
        device.serial = member(object, "Sn");
        device.firmware = member(object, "LastVersionNum");
        device.object = object;
        // Entries without a key, including array items that are not objects and so read as empty
        // objects, are dropped, since no request could name them.
        if (!device.key.isEmpty())
            devices.append(device);
    }
    return devices;
}

DeviceChoice chooseDevice(const QList<ListedDevice>& devices, const QString& typed)
{
    if (devices.isEmpty())
        return { {}, QStringLiteral("no device is attached") };
    // An exact, case-sensitive match wins outright, even when other keys would also match loosely.
    for (const ListedDevice& device : devices) {
        if (device.key == typed)
            return { device.key, {} };
    }
    QList<ListedDevice> equal;
    QList<ListedDevice> containing;
    // Both lists are filled in one pass; a key equal in any case is also counted as containing.
    for (const ListedDevice& device : devices) {
        if (device.key.compare(typed, Qt::CaseInsensitive) == 0)
            equal.append(device);
        if (device.key.contains(typed, Qt::CaseInsensitive))
            containing.append(device);
    }
    // With keys "M1" and "M1X" and typed "m1", equal holds only M1 while containing holds both, so
    // M1 is chosen; typed "1x" finds no equal key and one containing key, M1X. Two keys differing
    // only in case make equal hold two, and the search falls through.
    if (equal.size() == 1)
        return { equal.first().key, {} };
    if (containing.size() == 1)
        return { containing.first().key, {} };
    // No key contains it: the error lists every attached key so the person can retype.
    if (containing.isEmpty())
        return { {},
            QStringLiteral("no attached device matches %1 (attached: %2)").arg(quoted(typed), keyList(devices)) };
    return { {},
        QStringLiteral("%1 matches more than one device: %2; give more of its name")
            .arg(quoted(typed), keyList(containing)) };
}

namespace {
const QRegularExpression& stageName()
{
    // Stage numbers have one to three digits, so "Dpi1000" or "DPI0" are not stages.
    static const QRegularExpression pattern(QStringLiteral("^Dpi([0-9]{1,3})$"));
    return pattern;
}
} // namespace

bool isDpiStageName(const QString& name)
{
    return stageName().match(name).hasMatch();
}

QList<DataBlock> dpiStages(const QJsonObject& settings)
{
    QMap<int, DataBlock> stages;
    // A settings object without "Blocks" gives an empty array, and so no stages.
    for (const QJsonValue& value : settings.value(QLatin1String("Blocks")).toArray()) {
        const QJsonObject block = value.toObject();
        const QRegularExpressionMatch match = stageName().match(member(block, "Name"));
        if (!match.hasMatch())
            continue;
        // The captured digits are read as a number, so "Dpi01" is stage 1; a later block with the
        // same number replaces the earlier one in the map.
        stages.insert(match.captured(1).toInt(),
            { member(block, "Name"), member(block, "Index"), member(block, "Length"),
                member(block, "DrviceDataCode") });
    }
    // Stages are numbered from 0 without gaps; a gap ends them.
    QList<DataBlock> list;
    // With Dpi0, Dpi1 and Dpi3 only the first two are returned; without Dpi0 the list is empty.
    for (int i = 0; stages.contains(i); ++i)
        list.append(stages.value(i));
    return list;
}

std::optional<QJsonObject> findButton(const QJsonObject& settings, const QString& mode, const QString& typed)
{
    const QJsonArray buttons = settings.value(QLatin1String("Buttons")).toArray();
    // All buttons are searched by TaskIndex before any by Name, so a button whose TaskIndex is the
    // typed text wins over another whose Name is. Mode is compared as text.
    for (const QString& field : { QStringLiteral("TaskIndex"), QStringLiteral("Name") }) {
        for (const QJsonValue& value : buttons) {
            const QJsonObject button = value.toObject();
            if (button.value(QLatin1String("Mode")).toString() == mode && button.value(field).toString() == typed)
                return button;
        }
    }
    return std::nullopt;
}

std::optional<Assignment> readFunction(const QByteArray& functionMap, const QString& function, QString* error)
{
    // "disabled" and DPI steps are decided before the map is read, so they work even when the host
    // gave no map.
    if (function.compare(QLatin1String("disabled"), Qt::CaseInsensitive) == 0)
        return Assignment { QStringLiteral("DISABLED"), QString() };
    // Three numbers joined by "|", such as "2|800|800", of up to three, seven and seven digits.
    static const QRegularExpression dpiStep(QStringLiteral("^[0-9]{1,3}\\|[0-9]{1,7}\\|[0-9]{1,7}$"));
    if (dpiStep.match(function).hasMatch())
        return Assignment { QStringLiteral("DPI"), function };

    const QHash<QString, QString> rows = mapRows(functionMap);
    if (rows.isEmpty()) {
        *error = QStringLiteral("tessavine gave no function map");
        return std::nullopt;
    }
    // The whole typed text is looked up first, so a map Task containing "+" is taken as a device
    // function rather than split into keys.
    if (isFunctionCode(rows.value(function)))
        return Assignment { QStringLiteral("MOUSE"), function };
    const QStringList keys = function.split(QLatin1Char('+'));
    // More than three parts fail here, yet each part's lookup still runs; an unknown part gives an
    // empty code, which isKeyCode rejects.
    bool allKeys = keys.size() <= 3;
    for (const QString& key : keys)
        allKeys = allKeys && isKeyCode(rows.value(key));
    if (allKeys)
        return Assignment { QStringLiteral("HOTKEY"), function };
    if (keys.size() > 3) {
        *error = QStringLiteral("a key combination takes at most three keys, not %1").arg(quoted(function));
        return std::nullopt;
    }
    *error = QStringLiteral("%1 is neither a device function (such as DPI+) nor a key combination (such as Ctrl+C) "
                            "tessavine knows")
                 .arg(quoted(function));
    return std::nullopt;
}

} // namespace ctl
