/*
 * Converts the simulated devices' state to and from a compact JSON document keyed by device id,
 * and reconciles it with the lab description. Byte arrays (memory, ROM image, lighting frame,
 * property values) travel as base64 text, property maps as objects keyed by the decimal property
 * number, and 64-bit counters as JSON numbers. parseState reads any missing or mistyped field as
 * its default, so a damaged file gives empty or zeroed devices. mergeLabIntoState then adds
 * initial state for lab devices that are absent.
 */
#include "lab_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray unbase64(const QJsonValue& v)
{
    return QByteArray::fromBase64(v.toString().toLatin1());
}

// JSON object keys must be strings, so each property number becomes its decimal text, e.g.
// property 7 becomes "7".
QJsonObject propertiesToJson(const QMap<int, QByteArray>& map)
{
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it)
        o.insert(QString::number(it.key()), base64(it.value()));
    return o;
}

// A key that is not a decimal number reads as 0 through toInt, and a later key that maps to the
// same number overwrites the earlier value.
QMap<int, QByteArray> propertiesFromJson(const QJsonValue& v)
{
    QMap<int, QByteArray> map;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        map.insert(it.key().toInt(), unbase64(it.value()));
    return map;
}

} // namespace

// Everything not copied from the lab keeps its default: not in the boot loader, counters zero, no
// ROM image or lighting frame.
DeviceState initialDeviceState(const LabDevice& device)
{
    DeviceState s;
    s.memory = device.initialMemory;
    s.properties = device.initialProperties;
    s.versionNumber = device.versionNumber;
    s.serial = device.serial;
    return s;
}

QByteArray serializeState(const LabState& state)
{
    QJsonObject devices;
    for (auto it = state.devices.begin(); it != state.devices.end(); ++it) {
        const DeviceState& s = it.value();
        QJsonArray resets;
        // Counters are written as doubles, which hold integers exactly only up to 2^53.
        for (qint64 r : s.resets)
            resets.append(double(r));
        QJsonObject o {
            { QStringLiteral("memory"), base64(s.memory) },
            { QStringLiteral("properties"), propertiesToJson(s.properties) },
            { QStringLiteral("deviceProperties"), propertiesToJson(s.deviceProperties) },
            { QStringLiteral("versionNumber"), s.versionNumber },
            { QStringLiteral("serial"), s.serial },
            { QStringLiteral("bootLoader"), s.bootLoader },
            { QStringLiteral("erased"), s.erased },
            { QStringLiteral("checkPassed"), s.checkPassed },
            { QStringLiteral("rom"), base64(s.rom) },
            { QStringLiteral("firmwareLength"), double(s.firmwareLength) },
            { QStringLiteral("firmwareCheck"), double(s.firmwareCheck) },
            { QStringLiteral("frameCount"), double(s.frameCount) },
            { QStringLiteral("lastFrame"), base64(s.lastFrame) },
            { QStringLiteral("resets"), resets },
            { QStringLiteral("updateLog"), QJsonArray::fromStringList(s.updateLog) },
            { QStringLiteral("writeCount"), double(s.writeCount) },
            { QStringLiteral("corruptNextWrite"), s.corruptNextWrite },
        };
        devices.insert(it.key(), o);
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("devices"), devices } }).toJson(QJsonDocument::Compact);
}

LabState parseState(const QByteArray& json)
{
    LabState state;
    // Invalid JSON gives a null document whose object is empty, so the loop runs zero times and
    // the state has no devices.
    const QJsonObject devices = QJsonDocument::fromJson(json).object().value(QLatin1String("devices")).toObject();
    for (auto it = devices.begin(); it != devices.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        DeviceState s;
        s.memory = unbase64(o.value(QLatin1String("memory")));
        s.properties = propertiesFromJson(o.value(QLatin1String("properties")));
        s.deviceProperties = propertiesFromJson(o.value(QLatin1String("deviceProperties")));
        s.versionNumber = o.value(QLatin1String("versionNumber")).toString();
        s.serial = o.value(QLatin1String("serial")).toString();
        s.bootLoader = o.value(QLatin1String("bootLoader")).toBool();
        s.erased = o.value(QLatin1String("erased")).toBool();
        s.checkPassed = o.value(QLatin1String("checkPassed")).toBool();
        s.rom = unbase64(o.value(QLatin1String("rom")));
        // A missing number reads as 0.0 and so becomes 0 after the cast.
        s.firmwareLength = quint32(o.value(QLatin1String("firmwareLength")).toDouble());
        s.firmwareCheck = quint32(o.value(QLatin1String("firmwareCheck")).toDouble());
        s.frameCount = qint64(o.value(QLatin1String("frameCount")).toDouble());
        s.lastFrame = unbase64(o.value(QLatin1String("lastFrame")));
        const QJsonArray resets = o.value(QLatin1String("resets")).toArray();
        // Only the first four entries are read, to fit the fixed resets array; a shorter array
        // leaves the remaining slots at zero.
        for (int i = 0; i < 4 && i < resets.size(); ++i)
            s.resets[i] = qint64(resets.at(i).toDouble());
        for (const QJsonValue& line : o.value(QLatin1String("updateLog")).toArray())
            s.updateLog.append(line.toString());
        s.writeCount = qint64(o.value(QLatin1String("writeCount")).toDouble());
        s.corruptNextWrite = o.value(QLatin1String("corruptNextWrite")).toBool();
        state.devices.insert(it.key(), s);
    }
    return state;
}

// State for devices no longer in the lab is kept. A size mismatch replaces only the memory: if the
// lab grows a memory from 256 to 512 bytes, the stored 256 bytes are dropped and the lab's 512
// initial bytes are used, while properties and counters stay.
void mergeLabIntoState(const Lab& lab, LabState* state)
{
    for (const LabDevice& d : lab.devices) {
        auto it = state->devices.find(d.id);
        if (it == state->devices.end())
            state->devices.insert(d.id, initialDeviceState(d));
        else if (it->memory.size() != d.initialMemory.size())
            it->memory = d.initialMemory;
    }
}
