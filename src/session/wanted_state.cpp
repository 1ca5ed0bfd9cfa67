/*
 * Serialises a device's wanted state to JSON and validates it back. Helpers cover comma-separated
 * hex byte text and a percent-encoded file stem for each device. recordMemory keeps memory regions
 * apart by merging each write with every region it overlaps or touches. fromJson replays stored
 * regions through recordMemory, so a file with overlapping regions loads already merged. fromJson
 * checks the type and bounds of every field before using it and names the first failure.
 */
#include "session/wanted_state.h"

#include <QJsonArray>

namespace keeper {

QString hexText(const QByteArray& bytes)
{
    // Each byte becomes two lowercase hex digits joined by commas, so bytes 0x0a and 0xff give
    // "0a,ff"; an empty array gives empty text.
    return QString::fromLatin1(bytes.toHex(','));
}

std::optional<QByteArray> parseHexText(const QString& text)
{
    QByteArray out;
    // Empty text is the empty byte list, not a failure; split would otherwise yield one empty
    // part, which toUInt rejects.
    if (text.isEmpty())
        return out;
    const QStringList parts = text.split(QLatin1Char(','));
    out.reserve(parts.size());
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        // Each part must be one or two hex digits: "a" is accepted as 0x0a, while "100" and the
        // empty part from ",," are refused.
        if (!ok || part.size() > 2 || value > 0xFF)
            return std::nullopt;
        out.append(char(value));
    }
    return out;
}

} // namespace keeper

using keeper::hexText;
using keeper::parseHexText;

DeviceIdentity DeviceIdentity::fromDevice(const QJsonObject& device)
{
    // Missing members read as empty strings, so a device without a Version is invalid.
    return { device.value(QLatin1String("Version")).toString(), device.value(QLatin1String("Sn")).toString() };
}

QString DeviceIdentity::fileStem() const
{
    const auto safe = [](const QString& text) {
        // With '~' forced into the encoding, only letters, digits, '-', '.' and '_' stay as they
        // are; model "A B" becomes "A%20B".
        return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArray(), QByteArray("~")));
    };
    // "@" never survives the encoding, so model and serial cannot run into each other.
    return safe(model) + QLatin1Char('@') + safe(serial);
}

void WantedState::recordMemory(quint32 address, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    quint32 start = address;
    quint32 end = address + quint32(bytes.size());
    // Every region that overlaps or touches [address, end) joins the new one.
    QMap<quint32, QByteArray> joined;
    for (auto it = memory.begin(); it != memory.end();) {
        const quint32 regionEnd = it.key() + quint32(it.value().size());
        // Touching counts as overlapping. With regions 0x10+4 and 0x18+2, a write at 0x14+4 ends
        // at 0x18, so both regions join into one region 0x10+10.
        if (regionEnd < address || it.key() > address + quint32(bytes.size())) {
            ++it;
            continue;
        }
        start = qMin(start, it.key());
        end = qMax(end, regionEnd);
        joined.insert(it.key(), it.value());
        it = memory.erase(it);
    }
    // Old regions are laid down first and the new bytes last, so the write wins wherever they
    // overlap.
    QByteArray merged(int(end - start), '\0');
    for (auto j = joined.begin(); j != joined.end(); ++j)
        merged.replace(int(j.key() - start), j.value().size(), j.value());
    merged.replace(int(address - start), bytes.size(), bytes);
    memory.insert(start, merged);
}

int WantedState::regionCount() const
{
    // Each property and each region counts as one; the serial and the lighting frame add one each
    // when present.
    return properties.size() + (serial ? 1 : 0) + memory.size() + (lighting.isEmpty() ? 0 : 1);
}

QJsonObject WantedState::toJson() const
{
    QJsonObject props;
    for (auto it = properties.begin(); it != properties.end(); ++it)
        props.insert(QString::number(it.key()), hexText(it.value()));
    QJsonArray regions;
    for (auto it = memory.begin(); it != memory.end(); ++it)
        regions.append(QJsonObject { { QStringLiteral("address"), QString(QStringLiteral("0x") + QString::number(it.key(), 16)) },
            { QStringLiteral("bytes"), hexText(it.value()) } });
    QJsonObject json { { QStringLiteral("schema"), SchemaVersion }, { QStringLiteral("model"), identity.model },
        { QStringLiteral("serial"), identity.serial },
        { QStringLiteral("lastSeen"), lastSeen.toUTC().toString(Qt::ISODate) },
        { QStringLiteral("properties"), props }, { QStringLiteral("memory"), regions } };
    if (serial)
        json.insert(QStringLiteral("serialNumber"), *serial);
    if (!lighting.isEmpty())
        json.insert(QStringLiteral("lighting"), hexText(lighting));
    return json;
}

std::optional<WantedState> WantedState::fromJson(const QJsonObject& json, QString* error)
{
    const auto fail = [error](const QString& field, const char* reason) {
        if (error)
            *error = field + QStringLiteral(": ") + QLatin1String(reason);
        return std::nullopt;
    };
    const QJsonValue schema = json.value(QLatin1String("schema"));
    // The schema must be a JSON number, so the text "1" is refused as missing.
    if (!schema.isDouble())
        return fail(QStringLiteral("schema"), "missing");
    if (schema.toInt() > SchemaVersion)
        return fail(QStringLiteral("schema"), "written by a newer version of the program");
    if (schema.toInt() < 1)
        return fail(QStringLiteral("schema"), "not a schema version");
    // A member of the wrong type is refused, never read as empty: the file would lose it at the next write.
    for (const char* text : { "model", "serial", "lastSeen", "serialNumber", "lighting" }) {
        const QJsonValue value = json.value(QLatin1String(text));
        if (!value.isUndefined() && !value.isString())
            return fail(QLatin1String(text), "not a text");
    }
    if (json.contains(QLatin1String("properties")) && !json.value(QLatin1String("properties")).isObject())
        return fail(QStringLiteral("properties"), "not an object");
    if (json.contains(QLatin1String("memory")) && !json.value(QLatin1String("memory")).isArray())
        return fail(QStringLiteral("memory"), "not a list");
    WantedState state;
    state.identity.model = json.value(QLatin1String("model")).toString();
    state.identity.serial = json.value(QLatin1String("serial")).toString();
    if (state.identity.model.isEmpty())
        return fail(QStringLiteral("model"), "missing");
    // A lastSeen that cannot be parsed loads as an invalid date rather than failing.
    state.lastSeen = QDateTime::fromString(json.value(QLatin1String("lastSeen")).toString(), Qt::ISODate);

    const QJsonObject props = json.value(QLatin1String("properties")).toObject();
    for (auto it = props.begin(); it != props.end(); ++it) {
        const QString field = QStringLiteral("properties.") + it.key();
        bool ok = false;
        const int number = it.key().toInt(&ok);
        if (!ok || number < 0 || number > 255)
            return fail(field, "not a property number");
        const auto bytes = parseHexText(it.value().toString());
        // isString is checked after parsing because toString of a non-string gives empty text,
        // which would parse as an empty list.
        if (!bytes || !it.value().isString())
            return fail(field, "not a hexadecimal byte list");
        if (bytes->size() > MaxValueSize)
            return fail(field, "longer than 2048 bytes");
        state.properties.insert(number, *bytes);
    }
    if (json.contains(QLatin1String("serialNumber"))) {
        const QString sn = json.value(QLatin1String("serialNumber")).toString();
        // The serial's limit counts UTF-8 bytes, not characters.
        if (sn.toUtf8().size() > MaxValueSize)
            return fail(QStringLiteral("serialNumber"), "longer than 2048 bytes");
        state.serial = sn;
    }
    const QJsonArray regions = json.value(QLatin1String("memory")).toArray();
    // The region count is checked before any region is parsed, which bounds the work on a large
    // list.
    if (regions.size() > MaxMemoryRegions)
        return fail(QStringLiteral("memory"), "more regions than any device has");
    for (int i = 0; i < regions.size(); ++i) {
        const QString field = QStringLiteral("memory[%1]").arg(i);
        if (!regions.at(i).isObject())
            return fail(field, "not an object");
        const QJsonObject region = regions.at(i).toObject();
        bool ok = false;
        const QString addressText = region.value(QLatin1String("address")).toString();
        const qulonglong address = addressText.toULongLong(&ok, 16);
        const auto bytes = parseHexText(region.value(QLatin1String("bytes")).toString());
        if (!ok)
            return fail(field + QStringLiteral(".address"), "not a hexadecimal address");
        if (!bytes || bytes->isEmpty())
            return fail(field + QStringLiteral(".bytes"), "not a hexadecimal byte list");
        // The sum is taken in 64 bits so it cannot wrap; 0xFFFFF with 2 bytes ends at 0x100001 and
        // is refused.
        if (address + qulonglong(bytes->size()) > MaxMemoryEnd)
            return fail(field, "outside any device's memory");
        state.recordMemory(quint32(address), *bytes);
    }
    if (json.contains(QLatin1String("lighting"))) {
        const auto frame = parseHexText(json.value(QLatin1String("lighting")).toString());
        if (!frame || frame->size() != LightingFrameSize)
            return fail(QStringLiteral("lighting"), "not a 1024-byte frame");
        state.lighting = *frame;
    }
    return state;
}
