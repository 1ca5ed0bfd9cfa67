/*
 * Compares a device with its wanted state and writes back what differs. compareWithDevice reads
 * properties, then memory, then the serial through a DeviceReader, and turns each mismatch into a
 * Stretch. differingRuns splits a memory region into runs of changed bytes. writeStretch sends one
 * stretch through DeviceOperations as comma-separated hex.
 */
#include "keeper/device_diff.h"

#include "devices/device_operations.h"
#include "session/device_reader.h"

QString Stretch::regionName(Region region)
{
    switch (region) {
    case Region::Property:
        return QStringLiteral("property");
    case Region::Serial:
        return QStringLiteral("serial");
    case Region::Memory:
        break;
    }
    return QStringLiteral("memory");
}

// Only the first min(size) bytes are compared. A differing byte less than StretchJoinGap past the
// end of the last run stretches that run over the equal bytes between. With a gap of 8,
// differences at 0, 5 and 20 give (0,1), then (0,6) since 5-1=4, then (20,1) since 20-6=14.
QVector<QPair<int, int>> differingRuns(const QByteArray& a, const QByteArray& b)
{
    QVector<QPair<int, int>> runs;
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        if (a.at(i) == b.at(i))
            continue;
        if (!runs.isEmpty() && i - (runs.last().first + runs.last().second) < StretchJoinGap)
            runs.last().second = i - runs.last().first + 1;
        else
            runs.append({ i, 1 });
    }
    return runs;
}

// Stops at the first region the reader cannot read: the stretches found so far stay in the result,
// and complete() is false.
DeviceDiff compareWithDevice(const WantedState& wanted, DeviceReader& reader, const QString& key)
{
    DeviceDiff diff;
    for (auto it = wanted.properties.begin(); it != wanted.properties.end(); ++it) {
        const auto now = reader.readProperty(key, it.key());
        if (!now) {
            diff.problem = QStringLiteral("property %1 cannot be read").arg(it.key());
            return diff;
        }
        if (*now != it.value())
            diff.stretches.append({ Stretch::Region::Property, quint32(it.key()), *now, it.value() });
    }
    for (auto it = wanted.memory.begin(); it != wanted.memory.end(); ++it) {
        const auto now = reader.readMemory(key, it.key(), it.value().size());
        if (!now) {
            // The address is written in hex and the length in decimal.
            diff.problem = QStringLiteral("memory 0x%1+%2 cannot be read").arg(it.key(), 0, 16).arg(it.value().size());
            return diff;
        }
        for (const auto& run : differingRuns(*now, it.value()))
            diff.stretches.append({ Stretch::Region::Memory, it.key() + quint32(run.first),
                now->mid(run.first, run.second), it.value().mid(run.first, run.second) });
    }
    if (wanted.serial) {
        const auto now = reader.readSerial(key);
        if (!now) {
            diff.problem = QStringLiteral("the device is not listed");
            return diff;
        }
        // The listing reports at most 14 bytes of the serial.
        if (*now != QString::fromUtf8(wanted.serial->toUtf8().left(14)))
            diff.stretches.append({ Stretch::Region::Serial, 3, now->toUtf8(), wanted.serial->toUtf8() });
    }
    return diff;
}

bool writeStretch(DeviceOperations& operations, const QString& key, const Stretch& stretch)
{
    // Bytes 0x0A 0xFF become "0a,ff".
    const auto list = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(',')); };
    switch (stretch.region) {
    case Stretch::Region::Property:
        return operations.WriteProperty(
            key, QString::number(stretch.offset), list(stretch.wanted), QString::number(stretch.wanted.size()));
    case Stretch::Region::Serial:
        return operations.WriteDeviceProperty(
            key, QStringLiteral("3"), QString::fromUtf8(stretch.wanted), QStringLiteral("14"));
    case Stretch::Region::Memory:
        break;
    }
    // 5000 bytes at address A go as 2048 at A, 2048 at A+0x800 and 904 at A+0x1000. Addresses are
    // hex with no prefix. At the first refused piece it returns false, and the earlier pieces stay
    // written.
    constexpr int Piece = 2048;
    for (int done = 0; done < stretch.wanted.size(); done += Piece) {
        const QByteArray piece = stretch.wanted.mid(done, Piece);
        if (!operations.WriteRegion(key, QString::number(stretch.offset + quint32(done), 16),
                QString::number(piece.size()), list(piece)))
            return false;
    }
    return true;
}
