/*
 * Builds, for each setting a device model lays out, the bytes it holds and where they come from:
 * "device", "store" (the wanted state) or "default" (factory). held fills a property-to-setting
 * map from the layout's buttons and blocks. readDeviceSettings turns that map into JSON: buttons
 * are decoded into request fields and blocks into their data code, with raw hex when decoding
 * fails. factorySettings calls held with a reader that answers nothing and no wanted state, so
 * only factory values remain. layoutOf gives an empty layout for a key with no model
 * configuration, which yields no settings.
 */
#include "keeper/device_settings.h"

#include "profiles/assignment_decoder.h"
#include "profiles/drive_resources.h"
#include "profiles/function_map.h"
#include "profiles/model_layout.h"

#include <QJsonArray>

namespace {

// button and block compare a setting's source with these tags by value.
const QString kDevice = QStringLiteral("device");
const QString kStore = QStringLiteral("store");
const QString kDefault = QStringLiteral("default");

// The bytes of one setting and where they come from.
struct HeldSetting {
    QByteArray bytes;
    QString source;
};

QJsonObject valued(const QString& value, const QString& source)
{
    return QJsonObject { { QStringLiteral("value"), value }, { QStringLiteral("source"), source } };
}

// Bytes 0x0A 0xFF become "0A,FF".
QString hexItems(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(',').toUpper());
}

// The bytes of a property: as the device holds them when it can say, else as last written.
// An empty answer is what a library without reads gives: it tells nothing.
std::optional<HeldSetting> propertyBytes(
    DeviceReader& reader, const QString& key, int property, const std::optional<WantedState>& wanted)
{
    // A failed read and an empty read both fall through to the wanted state.
    const auto now = reader.readProperty(key, property);
    if (now && !now->isEmpty())
        return HeldSetting { *now, kDevice };
    if (wanted && wanted->properties.contains(property))
        return HeldSetting { wanted->properties.value(property), kStore };
    return std::nullopt;
}

// Builds the factory request from the layout button; the remaining fields get fixed values and an
// empty last one.
assignment::Request factoryRequest(const QString& key, const ModelLayout::Button& button)
{
    return assignment::Request { key, button.index, button.mode, button.task, button.taskType, QStringLiteral("1"),
        QStringLiteral("0"), QStringLiteral("1"), QString() };
}

QJsonObject buttonEntry(const ModelLayout::Button& button, const assignment::Request& request, const QString& source)
{
    return QJsonObject { { QStringLiteral("Name"), button.name }, { QStringLiteral("Mode"), request.mode },
        { QStringLiteral("TaskIndex"), request.taskIndex }, { QStringLiteral("Task"), request.task },
        { QStringLiteral("TaskType"), request.taskType }, { QStringLiteral("PlayCount"), request.playCount },
        { QStringLiteral("PlayDelay"), request.playDelay }, { QStringLiteral("PlayType"), request.playType },
        { QStringLiteral("PointTo"), request.pointTo }, { QStringLiteral("source"), source } };
}

QJsonObject button(const ModelLayout::Button& button, const QString& key, const std::optional<HeldSetting>& held,
    const FunctionMap& map)
{
    // A default setting is described from the factory request itself, not by decoding its bytes;
    // for a button those bytes came from recordBytes of this same request.
    if (!held || held->source == kDefault)
        return buttonEntry(button, factoryRequest(key, button), kDefault);

    if (const auto request = assignment::decodeRecord(held->bytes, button.mode, button.index, map))
        return buttonEntry(button, *request, held->source);
    // When the record cannot be decoded, the layout's own mode and index are shown, with the bytes
    // as raw hex.
    return QJsonObject { { QStringLiteral("Name"), button.name }, { QStringLiteral("Mode"), button.mode },
        { QStringLiteral("TaskIndex"), button.index }, { QStringLiteral("Raw"), hexItems(held->bytes) },
        { QStringLiteral("source"), held->source } };
}

QJsonObject block(const ModelLayout::Block& block, const std::optional<HeldSetting>& held)
{
    QJsonObject entry { { QStringLiteral("Name"), block.name }, { QStringLiteral("Index"), QString::number(block.index) },
        { QStringLiteral("Length"), QString::number(block.length) } };
    if (!held || held->source == kDefault) {
        // A default block reports the layout's code directly, not a decoded one.
        entry.insert(QStringLiteral("DrviceDataCode"), block.code);
        entry.insert(QStringLiteral("source"), kDefault);
        return entry;
    }
    if (const auto code = assignment::decodeMultimedia(held->bytes, block.length))
        entry.insert(QStringLiteral("DrviceDataCode"), *code);
    else
        entry.insert(QStringLiteral("Raw"), hexItems(held->bytes));
    entry.insert(QStringLiteral("source"), held->source);
    return entry;
}

// A factory function the map can write: an unknown one would clear the button or leave it without a key.
bool hasFactoryFunction(const ModelLayout::Button& button, const FunctionMap& map)
{
    return !button.task.isEmpty() && !map.taskCode(button.task).isEmpty();
}

ModelLayout layoutOf(const QString& key)
{
    // Resources are initialised before each lookup so that readResource can find the
    // configuration.
    drive::initResources();
    const QString configuration = modelConfiguration(key);
    return configuration.isEmpty() ? ModelLayout() : readModelLayout(configuration, drive::readResource(configuration));
}

// Every setting of the layout, by property: as the device holds it where it can say, else as last
// written (wanted), else the model's factory value; settings with none of the three are left out.
QMap<int, HeldSetting> held(const QString& key, const ModelLayout& layout, DeviceReader& reader,
    const std::optional<WantedState>& wanted, const FunctionMap& map)
{
    QMap<int, HeldSetting> settings;
    for (const ModelLayout::Button& b : layout.buttons) {
        // The layout gives button indexes as text; one that is not a number becomes property 0
        // under QString::toInt.
        const int property = b.index.toInt();
        if (const auto value = propertyBytes(reader, key, property, wanted))
            settings.insert(property, *value);
        else if (hasFactoryFunction(b, map))
            settings.insert(property, HeldSetting { assignment::recordBytes(factoryRequest(key, b), map), kDefault });
    }
    for (const ModelLayout::Block& b : layout.blocks) {
        // A button and a block with the same property share one map entry, and the block, inserted
        // later, replaces the button's.
        if (const auto value = propertyBytes(reader, key, b.index, wanted))
            settings.insert(b.index, *value);
        else if (const QByteArray factory = assignment::multimediaBytes(b.code, b.length); !factory.isEmpty())
            settings.insert(b.index, HeldSetting { factory, kDefault });
    }
    return settings;
}

std::optional<HeldSetting> find(const QMap<int, HeldSetting>& settings, int property)
{
    const auto it = settings.constFind(property);
    return it == settings.constEnd() ? std::nullopt : std::optional<HeldSetting>(*it);
}

} // namespace

QMap<int, QByteArray> factorySettings(const QString& key, const FunctionMap& map)
{
    // A reader that can say nothing leaves the factory values.
    class NoReader : public DeviceReader {
        std::optional<QByteArray> readProperty(const QString&, int) override { return std::nullopt; }
        std::optional<QByteArray> readMemory(const QString&, quint32, int) override { return std::nullopt; }
        std::optional<QString> readSerial(const QString&) override { return std::nullopt; }
    } none;
    QMap<int, QByteArray> bytes;
    // This reader always fails and there is no wanted state, so propertyBytes finds nothing and
    // only factory values reach the map.
    const QMap<int, HeldSetting> settings = held(key, layoutOf(key), none, std::nullopt, map);
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        bytes.insert(it.key(), it->bytes);
    return bytes;
}

QJsonObject readDeviceSettings(const DeviceSession& session, DeviceReader& reader,
    const std::optional<WantedState>& wanted, const QString& activeProfile, const FunctionMap& map)
{
    const ModelLayout layout = layoutOf(session.key);
    const QMap<int, HeldSetting> settings = held(session.key, layout, reader, wanted, map);
    QJsonArray buttons;
    for (const ModelLayout::Button& b : layout.buttons)
        buttons.append(button(b, session.key, find(settings, b.index.toInt()), map));
    QJsonArray blocks;
    for (const ModelLayout::Block& b : layout.blocks)
        blocks.append(block(b, find(settings, b.index)));

    // Lighting is never read from the device: it comes only from the wanted state. When there is
    // none, the value is empty and the source is "default".
    const QByteArray lighting = wanted ? wanted->lighting : QByteArray();
    return QJsonObject {
        { QStringLiteral("Version"), session.key },
        { QStringLiteral("Configuration"), layout.configuration },
        { QStringLiteral("Sn"), valued(session.device.value(QLatin1String("Sn")).toString(), kDevice) },
        { QStringLiteral("Firmware"), valued(session.device.value(QLatin1String("LastVersionNum")).toString(), kDevice) },
        { QStringLiteral("Profile"), valued(activeProfile, kStore) },
        { QStringLiteral("KeyLighting"),
            valued(QString::fromLatin1(lighting.toHex()), lighting.isEmpty() ? kDefault : kStore) },
        { QStringLiteral("Buttons"), buttons },
        { QStringLiteral("Blocks"), blocks },
    };
}
