#include "device_table.h"

#include "device_table_layout.h"

#include <QRegularExpression>

namespace {

// Bytes up to the first NUL within [offset, offset + width).
QByteArray textAt(const QByteArray& entry, std::size_t offset, std::size_t width)
{
    const QByteArray field = entry.mid(int(offset), int(width));
    const int nul = field.indexOf('\0');
    return nul < 0 ? field : field.left(nul);
}

QString pathAt(const QByteArray& entry)
{
    const QByteArray field = entry.mid(int(devtable::PathOffset), int(devtable::PathSize));
    QString path;
    for (int i = 0; i + 1 < field.size(); i += 2) {
        const char16_t unit = char16_t(quint8(field.at(i)) | (quint8(field.at(i + 1)) << 8));
        if (!unit)
            break;
        path.append(QChar(unit));
    }
    return path;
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
        const QByteArray entry
            = table.mid(int(devtable::EntriesOffset + i * devtable::EntrySize), int(devtable::EntrySize));
        const QString path = pathAt(entry);
        QJsonObject device;

        if (path.contains(QLatin1String("0103F6"))) {
            device.insert(QStringLiteral("DevicePath"), path);
            device.insert(QStringLiteral("Version"), QStringLiteral("0103F6"));
            devices.insert(path, device);
            break;
        }
        if (path.contains(QLatin1String("col02"))) {
            const QByteArray identity = entry.mid(int(devtable::IdentityOffset), int(devtable::IdentitySize));
            const QString version = QString::fromUtf8(textAt(identity, 0, 14));
            device.insert(QStringLiteral("DevicePath"), path);
            device.insert(
                QStringLiteral("Sn"), QString::fromUtf8(textAt(entry, devtable::SerialOffset, devtable::SerialSize)));
            device.insert(QStringLiteral("Version"), version);
            device.insert(QStringLiteral("LastVersionNum"), QString::fromUtf8(textAt(identity, 15, 2)));
            device.insert(QStringLiteral("KRVersion"), QString::fromUtf8(textAt(identity, 0, 3)));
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
