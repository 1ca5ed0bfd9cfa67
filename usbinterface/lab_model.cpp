/*
 * Parses the lab JSON into Lab and LabDevice values and checks each field against its range or
 * size. Parser keeps only the first error, so a failure returns false back up the chain and
 * parseLab stops at the first bad device. Fields absent from a device keep the defaults of
 * LabDevice or those preset here. A missing path is built from the kind, the ids and the
 * collection. Memory starts zeroed or seeded, and then the listed regions are overlaid on it.
 */
#include "lab_model.h"

#include "device_table_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace {

// This is the size of a device's memory when memorySize is absent. MaxMemorySize bounds memorySize
// and every address in the file.
constexpr int DefaultMemorySize = 16384;
constexpr int MaxMemorySize = 1 << 20;
const QString HidClass = QStringLiteral("{4d1e55b2-f16f-11cf-88cb-001111000030}");

struct Parser {
    QString error;

    // Only the first failure is recorded, so later calls made while unwinding cannot overwrite the
    // field that actually failed.
    bool fail(const QString& field, const QString& reason)
    {
        if (error.isEmpty())
            error = field + QStringLiteral(": ") + reason;
        return false;
    }

    // An absent key that is not required leaves *out untouched, so any default the caller set
    // beforehand stands. maxBytes counts UTF-8 bytes, so "é" counts as 2. A value of -1 disables
    // the limit.
    bool text(const QJsonObject& o, const QString& prefix, const char* name, QString* out, int maxBytes,
        bool required = false)
    {
        const QString key = QLatin1String(name);
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required)
                return fail(prefix + key, QStringLiteral("missing"));
            return true;
        }
        if (!v.isString())
            return fail(prefix + key, QStringLiteral("not a text"));
        if (maxBytes >= 0 && v.toString().toUtf8().size() > maxBytes)
            return fail(prefix + key, QStringLiteral("longer than %1 bytes").arg(maxBytes));
        *out = v.toString();
        return true;
    }

    // An absent key also leaves *out untouched. JSON numbers must be whole. Text is accepted only
    // when hexText is set: "0x1A" and "1a" both give 26, while "0x" alone fails.
    bool number(const QJsonObject& o, const QString& prefix, const char* name, qint64 minimum, qint64 maximum,
        qint64* out, bool hexText)
    {
        const QString key = QLatin1String(name);
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return true;
        qint64 value = 0;
        if (v.isDouble()) {
            const double d = v.toDouble();
            if (d != double(qint64(d)))
                return fail(prefix + key, QStringLiteral("not a whole number"));
            value = qint64(d);
        } else if (v.isString() && hexText) {
            QString t = v.toString();
            if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
                t = t.mid(2);
            bool ok = false;
            value = t.toLongLong(&ok, 16);
            if (!ok || t.isEmpty())
                return fail(prefix + key, QStringLiteral("not a hexadecimal number"));
        } else {
            return fail(prefix + key, QStringLiteral("not a number"));
        }
        if (value < minimum || value > maximum)
            return fail(prefix + key, QStringLiteral("out of range %1 to %2").arg(minimum).arg(maximum));
        *out = value;
        return true;
    }

    bool device(const QJsonValue& value, const QString& prefix, LabDevice* d);
};

// Builds a device path from the ids, which are written as four lowercase hex digits. For example,
// vendor 0x258A and product 0x12 give "vid_258a&pid_0012". The collection text is used only for
// the Collection kind.
QString defaultPath(const LabDevice& d, const QString& collection)
{
    const QString ids = QStringLiteral("vid_%1&pid_%2")
                            .arg(d.vendorId, 4, 16, QLatin1Char('0'))
                            .arg(d.productId, 4, 16, QLatin1Char('0'));
    switch (d.kind) {
    case LabKind::Marker0103F6:
        return QStringLiteral("\\\\?\\hid#") + ids + QStringLiteral("&mi_01#0103F6&") + d.id + QLatin1Char('#')
            + HidClass;
    case LabKind::Col02:
        return QStringLiteral("\\\\?\\hid#") + ids + QStringLiteral("&mi_01&col02#7&") + d.id
            + QStringLiteral("&0&0001#") + HidClass;
    case LabKind::Collection:
        return QStringLiteral("\\\\?\\hid#") + ids + QStringLiteral("&mi_02&col") + collection + QStringLiteral("#7&")
            + d.id + QStringLiteral("&0&0002#") + HidClass;
    }
    return {};
}

bool Parser::device(const QJsonValue& value, const QString& prefix, LabDevice* d)
{
    if (!value.isObject())
        return fail(prefix.left(prefix.size() - 1), QStringLiteral("not an object"));
    const QJsonObject o = value.toObject();

    if (!text(o, prefix, "id", &d->id, 64, true))
        return false;
    // The id is placed inside both generated paths and the boot path, so it is restricted to
    // characters that cannot break those paths.
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!idPattern.match(d->id).hasMatch())
        return fail(prefix + QStringLiteral("id"), QStringLiteral("only letters, digits, '-' and '_' are allowed"));

    QString kind;
    if (!text(o, prefix, "kind", &kind, -1, true))
        return false;
    if (kind == QLatin1String("0103F6"))
        d->kind = LabKind::Marker0103F6;
    else if (kind == QLatin1String("col02"))
        d->kind = LabKind::Col02;
    else if (kind == QLatin1String("collection"))
        d->kind = LabKind::Collection;
    else
        return fail(prefix + QStringLiteral("kind"), QStringLiteral("not one of 0103F6, col02, collection"));

    // vendorId is preset to the struct default, so a file without vendorId keeps it.
    qint64 n = d->vendorId;
    if (!number(o, prefix, "vendorId", 0, 0xFFFF, &n, true))
        return false;
    d->vendorId = quint32(n);
    // number never writes an absent key, so -1 surviving this call means productId was not given.
    // Unlike vendorId, productId is required.
    n = -1;
    if (!number(o, prefix, "productId", 0, 0xFFFF, &n, true))
        return false;
    if (n < 0)
        return fail(prefix + QStringLiteral("productId"), QStringLiteral("missing"));
    d->productId = quint32(n);

    // identity is required only for col02 devices. The limits for product and path are half the
    // UTF-16 table field, minus one unit for its terminator: 510 / 2 - 1 = 254.
    if (!text(o, prefix, "name", &d->name, int(devtable::NameSize))
        || !text(o, prefix, "identity", &d->identity, 14, d->kind == LabKind::Col02)
        || !text(o, prefix, "serial", &d->serial, int(devtable::SerialSize))
        || !text(o, prefix, "product", &d->product, int(devtable::ProductTextSize / 2) - 1))
        return false;
    // The version defaults to "10". The check below rejects anything that is not exactly two UTF-8
    // bytes, so "1" fails.
    d->versionNumber = QStringLiteral("10");
    if (!text(o, prefix, "versionNumber", &d->versionNumber, 2))
        return false;
    if (d->versionNumber.toUtf8().size() != 2)
        return fail(prefix + QStringLiteral("versionNumber"), QStringLiteral("not two characters"));

    // This collection value feeds only the generated path. An explicit path makes it unused.
    QString collection = QStringLiteral("03");
    if (!text(o, prefix, "collection", &collection, 8))
        return false;
    if (!text(o, prefix, "path", &d->path, int(devtable::PathSize / 2) - 1))
        return false;
    if (d->path.isEmpty())
        d->path = defaultPath(*d, collection);

    n = d->usage;
    if (!number(o, prefix, "usage", 0, 0xFFFF, &n, false))
        return false;
    d->usage = quint16(n);
    n = d->usagePage;
    if (!number(o, prefix, "usagePage", 0, 0xFFFF, &n, true))
        return false;
    d->usagePage = quint16(n);

    // memorySize must lie between 256 bytes and 1 MiB. A seed overwrites the zeroed memory with
    // the low bytes of an xorshift32 sequence, and the memory regions below are then laid over
    // that.
    n = DefaultMemorySize;
    if (!number(o, prefix, "memorySize", 256, MaxMemorySize, &n, false))
        return false;
    d->initialMemory = QByteArray(int(n), '\0');
    if (o.contains(QLatin1String("seed"))) {
        qint64 seed = 0;
        if (!number(o, prefix, "seed", 0, 0xFFFFFFFFLL, &seed, false))
            return false;
        quint32 x = quint32(seed) | 1u; // xorshift32 never leaves zero, so avoid starting there
        for (char& c : d->initialMemory) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x & 0xFF);
        }
    }
    const QJsonValue memory = o.value(QLatin1String("memory"));
    if (!memory.isUndefined()) {
        if (!memory.isArray())
            return fail(prefix + QStringLiteral("memory"), QStringLiteral("not an array"));
        const QJsonArray regions = memory.toArray();
        for (int i = 0; i < regions.size(); ++i) {
            const QString field = prefix + QStringLiteral("memory[%1]").arg(i);
            // An element that is not an object reads as an empty object. It therefore fails as
            // "bytes: missing", because number accepts an absent address.
            const QJsonObject region = regions.at(i).toObject();
            qint64 address = -1;
            QString bytesText;
            if (!number(region, field + QLatin1Char('.'), "address", 0, MaxMemorySize, &address, true)
                || !text(region, field + QLatin1Char('.'), "bytes", &bytesText, -1, true))
                return false;
            if (address < 0)
                return fail(field + QStringLiteral(".address"), QStringLiteral("missing"));
            const auto bytes = parseHexBytes(bytesText);
            if (!bytes)
                return fail(field + QStringLiteral(".bytes"), QStringLiteral("not a list of hexadecimal bytes"));
            // A region must end inside memory. For example, with memorySize 256, eight bytes at
            // address 250 end at 258 and fail.
            if (address + bytes->size() > d->initialMemory.size())
                return fail(field, QStringLiteral("reaches past memorySize"));
            d->initialMemory.replace(int(address), bytes->size(), *bytes);
        }
    }

    const QJsonValue properties = o.value(QLatin1String("properties"));
    if (!properties.isUndefined()) {
        if (!properties.isObject())
            return fail(prefix + QStringLiteral("properties"), QStringLiteral("not an object"));
        const QJsonObject map = properties.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QString field = prefix + QStringLiteral("properties.") + it.key();
            bool ok = false;
            // Keys are read as decimal property numbers from "0" to "255".
            const int property = it.key().toInt(&ok);
            if (!ok || property < 0 || property > 255)
                return fail(field, QStringLiteral("not a property number 0 to 255"));
            // A value that is not a string fails. An empty string is accepted and stores an empty
            // property.
            const auto bytes = it.value().isString() ? parseHexBytes(it.value().toString()) : std::nullopt;
            if (!bytes || bytes->size() > int(devtable::WriteBufferSize))
                return fail(field, QStringLiteral("not a list of at most 2048 hexadecimal bytes"));
            d->initialProperties.insert(property, *bytes);
        }
    }

    // The button region defaults to the first 512 bytes of memory, or all of it when memory is
    // smaller. Reset mode 3 restores exactly this region.
    d->buttonSize = quint32(qMin(512, d->initialMemory.size()));
    const QJsonValue button = o.value(QLatin1String("buttonRegion"));
    if (!button.isUndefined()) {
        const QString field = prefix + QStringLiteral("buttonRegion");
        if (!button.isObject())
            return fail(field, QStringLiteral("not an object"));
        qint64 address = 0, size = d->buttonSize;
        if (!number(button.toObject(), field + QLatin1Char('.'), "address", 0, MaxMemorySize, &address, true)
            || !number(button.toObject(), field + QLatin1Char('.'), "size", 0, MaxMemorySize, &size, false))
            return false;
        if (address + size > d->initialMemory.size())
            return fail(field, QStringLiteral("reaches past memorySize"));
        d->buttonAddress = quint32(address);
        d->buttonSize = quint32(size);
    }

    const QJsonValue plugged = o.value(QLatin1String("plugged"));
    if (!plugged.isUndefined() && !plugged.isBool())
        return fail(prefix + QStringLiteral("plugged"), QStringLiteral("not true or false"));
    // A device with no plugged key counts as plugged.
    d->plugged = plugged.toBool(true);
    return true;
}

} // namespace

// The boot path is fixed apart from the id. Its "pid_ff12" part is the text that DeviceExist
// requires in the vid/pid it is asked about.
QString LabDevice::bootPath() const
{
    return QStringLiteral("\\\\?\\hid#vid_258a&pid_ff12#boot&") + id + QLatin1Char('#') + HidClass;
}

// Returns the first device with the id, by linear search. parseLab rejects repeated ids, so a
// parsed lab has at most one match.
const LabDevice* Lab::find(const QString& id) const
{
    for (const LabDevice& d : devices) {
        if (d.id == id)
            return &d;
    }
    return nullptr;
}

QString labKindName(LabKind kind)
{
    switch (kind) {
    case LabKind::Marker0103F6:
        return QStringLiteral("0103F6");
    case LabKind::Col02:
        return QStringLiteral("col02");
    case LabKind::Collection:
        return QStringLiteral("collection");
    }
    return {};
}

// Empty text gives an empty array, not a failure. Each comma-separated part is trimmed, may carry
// "0x", and must have one or two hex digits. So "0A, ff,7" gives 0A FF 07, while "100", "0A,,FF"
// and a trailing comma all fail.
std::optional<QByteArray> parseHexBytes(const QString& text)
{
    QByteArray out;
    if (text.isEmpty())
        return out;
    const QStringList parts = text.split(QLatin1Char(','));
    for (QString part : parts) {
        part = part.trimmed();
        if (part.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            part = part.mid(2);
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (!ok || part.size() > 2 || value > 0xFF)
            return std::nullopt;
        out.append(char(value));
    }
    return out;
}

bool isProgramFileName(const QString& text)
{
    if (text.toUtf8().size() > 255 || text.contains(QLatin1Char('/')))
        return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Top-level checks run in a fixed order, and only the first failure is reported. Devices are then
// parsed in file order, and parsing stops at the first bad device or repeated id. An absent
// realDevices reads as false, and an absent activeProgram reads as empty.
std::optional<Lab> parseLab(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    Parser p;
    Lab lab;
    if (parseError.error != QJsonParseError::NoError) {
        p.fail(QStringLiteral("(file)"),
            QStringLiteral("not JSON (%1 at offset %2)").arg(parseError.errorString()).arg(parseError.offset));
    } else if (!doc.isObject()) {
        p.fail(QStringLiteral("(file)"), QStringLiteral("not a JSON object"));
    } else if (!doc.object().value(QLatin1String("devices")).isArray()) {
        p.fail(QStringLiteral("devices"), QStringLiteral("missing or not an array"));
    } else if (doc.object().contains(QLatin1String("realDevices"))
        && !doc.object().value(QLatin1String("realDevices")).isBool()) {
        p.fail(QStringLiteral("realDevices"), QStringLiteral("not true or false"));
    } else if (doc.object().contains(QLatin1String("activeProgram"))
        && !(doc.object().value(QLatin1String("activeProgram")).isString()
            && isProgramFileName(doc.object().value(QLatin1String("activeProgram")).toString()))) {
        p.fail(QStringLiteral("activeProgram"), QStringLiteral("not a program's file name"));
    } else {
        lab.realDevices = doc.object().value(QLatin1String("realDevices")).toBool();
        lab.activeProgram = doc.object().value(QLatin1String("activeProgram")).toString();
        const QJsonArray devices = doc.object().value(QLatin1String("devices")).toArray();
        for (int i = 0; i < devices.size(); ++i) {
            LabDevice d;
            // Each device starts from a fresh LabDevice, so defaults apply per device and never
            // carry over from the previous one.
            if (!p.device(devices.at(i), QStringLiteral("devices[%1].").arg(i), &d))
                break;
            if (lab.find(d.id)) {
                p.fail(QStringLiteral("devices[%1].id").arg(i), QStringLiteral("repeats an earlier id"));
                break;
            }
            lab.devices.append(d);
        }
    }
    // On failure the error is written only when a pointer was given, and no partial lab is
    // returned.
    if (!p.error.isEmpty()) {
        if (error)
            *error = p.error;
        return std::nullopt;
    }
    return lab;
}
