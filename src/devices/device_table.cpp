#include "device_table.h"

#include "device_table_layout.h"

#include <QRegularExpression>

#include <cstring>

namespace {

// Text of the bytes up to the first NUL within width.
QString textAt(const char* field, std::size_t width)
{
    const void* nul = std::memchr(field, 0, width);
    return QString::fromUtf8(field, int(nul ? static_cast<const char*>(nul) - field : std::ptrdiff_t(width)));
}

QString pathAt(const char* entry)
{
    const auto* field = reinterpret_cast<const uchar*>(entry + devtable::PathOffset);
    char16_t units[devtable::PathSize / 2];
    int n = 0;
    for (; n < int(devtable::PathSize / 2); ++n) {
        units[n] = char16_t(field[2 * n] | (field[2 * n + 1] << 8));
        if (!units[n])
            break;
    }
    return QString::fromUtf16(units, n);
}

bool isExcluded(const QString& upperPath)
{
    static const char* const excluded[] = { "TESSAVINEVD", "VID_258A&PID_0012", "VID_258A&PID_0013",
        "VID_258A&PID_0014", "VID_258A&PID_0015", "VID_258A&PID_0016", "VID_258A&PID_0017", "VID_258A&PID_001A" };
    for (const char* marker : excluded) {
        if (upperPath.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

} // namespace

DeviceMapData devicesFromTable(const QByteArray& table)
{
    DeviceMapData devices;
    if (table.size() < int(devtable::EntriesOffset))
        return devices;
    const std::size_t reported = quint8(table.at(0)) | (quint8(table.at(1)) << 8);
    const std::size_t available = (std::size_t(table.size()) - devtable::EntriesOffset) / devtable::EntrySize;
    const std::size_t count = std::min({ reported, devtable::MaxEntries, available });

    static const QRegularExpression thirdKind(QStringLiteral("vid_([^&#]*)&pid_([^&#]*).*&col([^&#]*)"));
    for (std::size_t i = 0; i < count; ++i) {
        const char* entry = table.constData() + devtable::EntriesOffset + i * devtable::EntrySize;
        const QString path = pathAt(entry);
        QJsonObject device;

        if (path.contains(QLatin1String("0103F6"))) {
            device.insert(QStringLiteral("DevicePath"), path);
            device.insert(QStringLiteral("Version"), QStringLiteral("0103F6"));
            devices.insert(path, device);
            break;
        }
        if (path.contains(QLatin1String("col02"))) {
            const char* identity = entry + devtable::IdentityOffset;
            const QString version = textAt(identity, 14);
            device.insert(QStringLiteral("DevicePath"), path);
            device.insert(QStringLiteral("Sn"), textAt(entry + devtable::SerialOffset, devtable::SerialSize));
            device.insert(QStringLiteral("Version"), version);
            device.insert(QStringLiteral("LastVersionNum"), textAt(identity + 15, 2));
            device.insert(QStringLiteral("KRVersion"), textAt(identity, 3));
            devices.insert(version, device);
            continue;
        }
        if (isExcluded(path.toUpper()))
            continue;
        QRegularExpressionMatch last;
        auto it = thirdKind.globalMatch(path);
        while (it.hasNext())
            last = it.next();
        if (!last.hasMatch() || last.captured(3).isEmpty())
            continue;
        const QString key = (last.captured(1) + last.captured(2)).toUpper();
        device.insert(QStringLiteral("Version"), key);
        devices.insert(key, device);
    }
    return devices;
}
