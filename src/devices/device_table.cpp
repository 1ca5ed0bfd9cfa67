/*
 * Builds the sorted device list from the raw table the library fills: a two-byte little-endian
 * count followed by fixed-size entries, each holding a UTF-16 path plus identity and serial bytes.
 * Each path decides its entry's kind. A boot-loader marker stops the reading with that device
 * added, a col02 marker takes five texts from the entry, and any other path keeps only a
 * vendor-plus-product key found by a regular expression, unless excluded. DeviceInfo packs its
 * texts into one QString with end offsets, and DeviceMapData keeps devices in a vector sorted by
 * key for binary search.
 */
#include "device_table.h"

#include "device_table_layout.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace {

// The path field holds PathSize bytes of UTF-16, so half as many units.
constexpr int kPathUnits = int(devtable::PathSize / 2);

// The bytes up to the first NUL within width.
int textSize(const char* field, std::size_t width)
{
    // Example: a width of 14 holding "1.2" then NUL gives 3; with no NUL the whole width, 14, is
    // used.
    const void* nul = std::memchr(field, 0, width);
    return int(nul ? static_cast<const char*>(nul) - field : std::ptrdiff_t(width));
}

// The path's UTF-16 units up to the first NUL, read into units.
QStringView pathAt(const char* entry, char16_t (&units)[kPathUnits], QString& converted)
{
    const char* field = entry + devtable::PathOffset;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    std::memcpy(units, field, sizeof units); // the table's units are little-endian
#else
    for (int i = 0; i < kPathUnits; ++i)
        units[i] = char16_t(uchar(field[2 * i]) | (uchar(field[2 * i + 1]) << 8));
#endif
    // n is the count of units before the first NUL, or all kPathUnits when the field has none.
    const int n = int(std::find(units, units + kPathUnits, u'\0') - units);
    // A leading byte-order mark is read the way QString::fromUtf16 reads it
    // (dropped; a swapped one swaps the rest), as listings always have; every
    // other path is used as it is, without a pass through a text codec.
    if (n > 0 && (units[0] == 0xFEFF || units[0] == 0xFFFE)) {
        converted = QString::fromUtf16(units, n);
        return converted;
    }
    // The view points into the caller's units array, so it is valid only while that array lives;
    // converted serves the same purpose for the byte-order-mark case.
    return QStringView(units, n);
}

// Which of the two markers that decide a device's kind a path holds.
struct Markers {
    bool bootLoader = false; // "0103F6"
    bool collection02 = false; // "col02"
};

template <std::size_t N> bool startsWith(const QChar* at, const QChar* end, const char16_t (&marker)[N])
{
    // N - 1 leaves out the literal's closing NUL; the length check keeps std::equal from reading
    // past end.
    return end - at >= std::ptrdiff_t(N - 1) && std::equal(marker, marker + N - 1, at);
}

// One pass for both markers, rather than one search each.
Markers markersOf(QStringView path)
{
    Markers markers;
    const QChar* const end = path.data() + path.size();
    for (const QChar* c = path.data(); c != end; ++c) {
        // Checking the first character before comparing skips most positions; once a marker is
        // found its flag stays set.
        if (*c == QLatin1Char('0'))
            markers.bootLoader = markers.bootLoader || startsWith(c, end, u"0103F6");
        else if (*c == QLatin1Char('c'))
            markers.collection02 = markers.collection02 || startsWith(c, end, u"col02");
    }
    return markers;
}

bool isExcluded(const QString& upperPath)
{
    static const char* const excluded[] = { "TESSAVINEVD", "VID_258A&PID_0012", "VID_258A&PID_0013",
        "VID_258A&PID_0014", "VID_258A&PID_0015", "VID_258A&PID_0016", "VID_258A&PID_0017", "VID_258A&PID_001A" };
    for (const char* marker : excluded) {
        // Callers pass the path upper-cased, so a marker matches whatever the path's case.
        if (upperPath.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

} // namespace

DeviceInfo::DeviceInfo(Kind kind, QStringView devicePath, QStringView sn, QStringView version,
    QStringView lastVersionNum, QStringView krVersion)
    : m_kind(kind)
{
    // Reserving the summed length lets the five appends share a single allocation.
    m_texts.reserve(devicePath.size() + sn.size() + version.size() + lastVersionNum.size() + krVersion.size());
    for (QStringView text : { devicePath, sn, version, lastVersionNum, krVersion })
        append(text);
}

void DeviceInfo::append(QStringView text)
{
    m_texts.append(text.data(), text.size());
    // m_ends[i] is where text i ends; text(i) starts where the previous one ends. Example: texts
    // "ab", "", "c" give ends 2, 2, 3.
    m_ends[size_t(m_filled++)] = m_texts.size();
}

void DeviceInfo::appendUtf8(const char* bytes, int size)
{
    // ASCII, as device texts nearly always are, reads the same as Latin-1,
    // which is copied without building a text of its own.
    if (std::all_of(bytes, bytes + size, [](char c) { return uchar(c) < 0x80; }))
        m_texts.append(QLatin1String(bytes, size));
    else
        m_texts.append(QString::fromUtf8(bytes, size));
    m_ends[size_t(m_filled++)] = m_texts.size();
}

QStringList DeviceMapData::keys() const
{
    QStringList keys;
    keys.reserve(size());
    for (const DeviceInfo& device : m_devices)
        keys.append(device.key().toString());
    return keys;
}

namespace {

bool keyLess(const DeviceInfo& device, QStringView key)
{
    // Compares by UTF-16 unit, case-sensitively, the same order that insert keeps and find
    // searches.
    return device.key().compare(key) < 0;
}

} // namespace

const DeviceInfo* DeviceMapData::find(QStringView key) const
{
    // lower_bound gives the first device whose key is not below key; it is the answer only when
    // its key compares equal.
    const auto it = std::lower_bound(m_devices.begin(), m_devices.end(), key, keyLess);
    return it != m_devices.end() && it->key().compare(key) == 0 ? &*it : nullptr;
}

void DeviceMapData::insert(DeviceInfo device)
{
    // The same search as find: an equal key is overwritten, so a later entry with a duplicate key
    // wins; otherwise the device goes where the order stays sorted.
    const auto it = std::lower_bound(m_devices.begin(), m_devices.end(), device.key(), keyLess);
    if (it != m_devices.end() && it->key().compare(device.key()) == 0)
        *it = std::move(device);
    else
        m_devices.insert(it, std::move(device));
}

QJsonObject DeviceInfo::toJson() const
{
    QJsonObject device;
    // QJsonObject keeps its members sorted by name, so the order of these inserts does not matter.
    if (m_kind != Kind::ThirdKind)
        device.insert(QStringLiteral("DevicePath"), devicePath().toString());
    if (m_kind == Kind::Collection02) {
        device.insert(QStringLiteral("Sn"), sn().toString());
        device.insert(QStringLiteral("LastVersionNum"), lastVersionNum().toString());
        device.insert(QStringLiteral("KRVersion"), krVersion().toString());
    }
    device.insert(QStringLiteral("Version"), version().toString());
    return device;
}

DeviceMapData devicesFromTable(const QByteArray& table)
{
    DeviceMapData devices;
    // A table too short to reach the first entry gives no devices.
    if (table.size() < int(devtable::EntriesOffset))
        return devices;
    const std::size_t reported = quint8(table.at(0)) | (quint8(table.at(1)) << 8);
    const std::size_t available = (std::size_t(table.size()) - devtable::EntriesOffset) / devtable::EntrySize;
    // The least of the reported count, the maximum and the entries the buffer really holds, so a
    // wrong count can never read past the table.
    const std::size_t count = std::min({ reported, devtable::MaxEntries, available });
    devices.reserve(int(count));

    // Matches only lower-case "vid_", "pid_" and "col"; each capture runs up to the next '&' or
    // '#'.
    static const QRegularExpression thirdKind(QStringLiteral("vid_([^&#]*)&pid_([^&#]*).*&col([^&#]*)"));
    for (std::size_t i = 0; i < count; ++i) {
        const char* entry = table.constData() + devtable::EntriesOffset + i * devtable::EntrySize;
        char16_t units[kPathUnits];
        QString converted;
        const QStringView path = pathAt(entry, units, converted);

        const Markers markers = markersOf(path);
        if (markers.bootLoader) {
            // A boot loader's key is its path; its Version is the marker itself.
            devices.insert(DeviceInfo(DeviceInfo::Kind::BootLoader, path, {}, u"0103F6", {}, {}));
            break;
        }
        if (markers.collection02) {
            const char* identity = entry + devtable::IdentityOffset;
            const char* serial = entry + devtable::SerialOffset;
            // Version is up to 14 bytes at the identity's start, LastVersionNum up to 2 bytes at
            // offset 15, and KRVersion up to the first 3 bytes of those that begin Version.
            const int versionSize = textSize(identity, 14);
            const int serialSize = textSize(serial, devtable::SerialSize);
            DeviceInfo device;
            device.m_kind = DeviceInfo::Kind::Collection02;
            // UTF-8 never decodes to more UTF-16 units than it has bytes.
            device.m_texts.reserve(path.size() + serialSize + versionSize + 2 + 3);
            device.append(path);
            device.appendUtf8(serial, serialSize);
            device.appendUtf8(identity, versionSize);
            device.appendUtf8(identity + 15, textSize(identity + 15, 2));
            device.appendUtf8(identity, textSize(identity, 3));
            devices.insert(std::move(device));
            continue;
        }
        const QString pathText = path.toString();
        if (isExcluded(pathText.toUpper()))
            continue;
        QRegularExpressionMatch last;
        auto it = thirdKind.globalMatch(pathText);
        while (it.hasNext())
            last = it.next();
        // The last match in the path is used; a path whose last match has an empty collection
        // value is skipped.
        if (!last.hasMatch() || last.captured(3).isEmpty())
            continue;
        // Example: a path holding "vid_abc&pid_12&x&col01" gives the key "ABC12", stored as the
        // Version, which is what key() returns for this kind.
        const QString key = (last.captured(1) + last.captured(2)).toUpper();
        devices.insert(DeviceInfo(DeviceInfo::Kind::ThirdKind, {}, {}, key, {}, {}));
    }
    return devices;
}
