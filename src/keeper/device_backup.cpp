/*
 * Turns a device's memory and properties into a JSON backup file and back. toFile writes the
 * members plus a SHA-256 hex checksum of the compact object without its checksum. fromFile checks
 * size, format, version, checksum, member types and ranges before building a DeviceBackup.
 * readDeviceBackup reads a live device through DeviceReader, finding the memory size by halving.
 * backupDifferences lists the memory runs and properties a restore would change.
 */
#include "keeper/device_backup.h"

#include "session/device_reader.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char* const FormatName = "tessavine-device-backup";

QByteArray checksumOf(const QJsonObject& withoutChecksum)
{
    // QJsonObject keeps its keys sorted, so the writer and the reader serialise the same members
    // in the same order. Indentation in the file does not matter because the object is compacted
    // again before hashing.
    return QCryptographicHash::hash(QJsonDocument(withoutChecksum).toJson(QJsonDocument::Compact),
        QCryptographicHash::Sha256)
        .toHex();
}

} // namespace

QByteArray DeviceBackup::toFile() const
{
    QJsonObject props;
    // Keys become decimal text such as "17", and values become keeper::hexText.
    for (auto it = properties.begin(); it != properties.end(); ++it)
        props.insert(QString::number(it.key()), keeper::hexText(it.value()));
    QJsonObject json { { QStringLiteral("format"), QLatin1String(FormatName) },
        { QStringLiteral("version"), FormatVersion }, { QStringLiteral("model"), identity.model },
        { QStringLiteral("serial"), identity.serial },
        { QStringLiteral("created"), created.toUTC().toString(Qt::ISODate) },
        { QStringLiteral("memorySize"), memory.size() },
        { QStringLiteral("memory"), QString::fromLatin1(memory.toBase64()) }, { QStringLiteral("properties"), props } };
    // Hashed before the checksum member exists, which matches fromFile taking it out before
    // rehashing.
    json.insert(QStringLiteral("checksum"), QString::fromLatin1(checksumOf(json)));
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

std::optional<DeviceBackup> DeviceBackup::fromFile(const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<DeviceBackup> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Memory as base64 plus 256 properties as text: a real backup stays far below this.
    if (bytes.size() > 8 * MaxMemorySize)
        return fail(QStringLiteral("the file is larger than any backup"));
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("not a backup file (") + parseError.errorString() + QLatin1Char(')'));
    QJsonObject json = document.object();
    if (json.value(QLatin1String("format")).toString() != QLatin1String(FormatName))
        return fail(QStringLiteral("not a backup file (format)"));
    // A missing or non-numeric version reads as 0 and is refused by the check below.
    const int version = json.value(QLatin1String("version")).toInt();
    if (version > FormatVersion)
        return fail(QStringLiteral("written by a newer version of the program (version %1)").arg(version));
    if (version < 1)
        return fail(QStringLiteral("version: not a backup version"));
    // take removes the checksum, so the rest matches exactly what toFile hashed.
    const QString checksum = json.take(QLatin1String("checksum")).toString();
    if (checksum.toLatin1() != checksumOf(json))
        return fail(QStringLiteral("the checksum does not match: the file is damaged or was changed"));

    // A member of the wrong type is refused, never read as empty: a restore would drop what it stands for.
    for (const char* text : { "model", "serial", "created", "memory" }) {
        const QJsonValue value = json.value(QLatin1String(text));
        // A missing member is allowed and reads as empty text. A member that is present but not a
        // string is refused.
        if (!value.isUndefined() && !value.isString())
            return fail(QLatin1String(text) + QStringLiteral(": not a text"));
    }
    if (!json.value(QLatin1String("memorySize")).isDouble())
        return fail(QStringLiteral("memorySize: not a number"));
    if (json.contains(QLatin1String("properties")) && !json.value(QLatin1String("properties")).isObject())
        return fail(QStringLiteral("properties: not an object"));
    DeviceBackup backup;
    backup.identity.model = json.value(QLatin1String("model")).toString();
    backup.identity.serial = json.value(QLatin1String("serial")).toString();
    if (backup.identity.model.isEmpty())
        return fail(QStringLiteral("model: missing"));
    backup.created = QDateTime::fromString(json.value(QLatin1String("created")).toString(), Qt::ISODate);
    const double size = json.value(QLatin1String("memorySize")).toDouble(-1);
    // memorySize must lie between 0 and MaxMemorySize.
    if (size < 0 || size > MaxMemorySize)
        return fail(QStringLiteral("memorySize: outside any device's memory"));
    backup.memory = QByteArray::fromBase64(json.value(QLatin1String("memory")).toString().toLatin1());
    if (backup.memory.size() != int(size))
        return fail(QStringLiteral("memory: %1 bytes where memorySize says %2").arg(backup.memory.size()).arg(size));
    const QJsonObject props = json.value(QLatin1String("properties")).toObject();
    for (auto it = props.begin(); it != props.end(); ++it) {
        bool ok = false;
        // A key must be an integer from 0 to 255, and its value must be hex text that parses and
        // is no longer than WantedState::MaxValueSize.
        const int number = it.key().toInt(&ok);
        const auto value = keeper::parseHexText(it.value().toString());
        if (!ok || number < 0 || number > 255)
            return fail(QStringLiteral("properties.") + it.key() + QStringLiteral(": not a property number"));
        if (!value || !it.value().isString() || value->size() > WantedState::MaxValueSize)
            return fail(QStringLiteral("properties.") + it.key() + QStringLiteral(": not a byte list of at most 2048"));
        backup.properties.insert(number, *value);
    }
    return backup;
}

std::optional<DeviceBackup> readDeviceBackup(
    DeviceReader& reader, const QString& key, const DeviceIdentity& identity, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<DeviceBackup> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The memory size: the first address that cannot be read, found by halving.
    if (!reader.readMemory(key, 0, 1))
        return fail(QStringLiteral("the device's memory cannot be read"));
    // The loop assumes the readable addresses form a prefix. It keeps the rule that the first
    // readable bytes can be read and the first unreadable bytes cannot, probing address middle-1.
    // Example: with 1000 bytes, address 999 reads and 1000 fails, so the loop ends with readable
    // at 1000.
    int readable = 1, unreadable = DeviceBackup::MaxMemorySize + 1;
    while (unreadable - readable > 1) {
        const int middle = readable + (unreadable - readable) / 2;
        (reader.readMemory(key, quint32(middle - 1), 1) ? readable : unreadable) = middle;
    }
    DeviceBackup backup;
    backup.identity = identity;
    backup.created = QDateTime::currentDateTimeUtc();
    // All readable bytes are read in one call once the size is known.
    const auto memory = reader.readMemory(key, 0, readable);
    if (!memory)
        return fail(QStringLiteral("the device's memory cannot be read"));
    backup.memory = *memory;
    // Every property from 0 to 255 must read, or the backup fails. Empty values are left out.
    for (int property = 0; property < 256; ++property) {
        const auto value = reader.readProperty(key, property);
        if (!value)
            return fail(QStringLiteral("property %1 cannot be read").arg(property));
        if (!value->isEmpty())
            backup.properties.insert(property, *value);
    }
    return backup;
}

QVector<Stretch> backupDifferences(const DeviceBackup& backup, const DeviceBackup& current)
{
    QVector<Stretch> stretches;
    // Each run gives an offset and a length. A stretch holds the current bytes first and the
    // backup's bytes second.
    for (const auto& run : differingRuns(current.memory, backup.memory))
        stretches.append({ Stretch::Region::Memory, quint32(run.first), current.memory.mid(run.first, run.second),
            backup.memory.mid(run.first, run.second) });
    // Only the backup's properties: the device library cannot remove a property the device gained since.
    for (auto it = backup.properties.begin(); it != backup.properties.end(); ++it) {
        // A property the device no longer has reads as an empty QByteArray, so it differs from any
        // non-empty backup value.
        const QByteArray now = current.properties.value(it.key());
        if (now != it.value())
            stretches.append({ Stretch::Region::Property, quint32(it.key()), now, it.value() });
    }
    return stretches;
}
