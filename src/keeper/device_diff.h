#pragma once

#include "session/wanted_state.h"

#include <QVector>

class DeviceOperations;
class DeviceReader;

// One stretch where a device differs from what it should hold: a whole property, the
// serial number, or a run of memory bytes.
struct Stretch {
    enum class Region { Property, Memory, Serial };
    Region region = Region::Memory;
    quint32 offset = 0; // the property number, or the memory address
    QByteArray old; // what the device holds (the serial as UTF-8)
    QByteArray wanted;

    static QString regionName(Region region);
};

// The comparison of a device with a wanted state. Nothing is written while comparing.
struct DeviceDiff {
    QVector<Stretch> stretches;
    // Empty when the comparison ran to the end; else why it stopped (a read the device refused).
    QString problem;
    bool complete() const { return problem.isEmpty(); }
};

// Memory stretches closer than this are written as one.
constexpr int StretchJoinGap = 8;

// Reads every wanted region back from the device and lists the stretches that differ. Lighting is
// not compared (it cannot be read back).
DeviceDiff compareWithDevice(const WantedState& wanted, DeviceReader& reader, const QString& key);
// The runs where two byte arrays of the same size differ, as (offset, length), joined across small gaps.
QVector<QPair<int, int>> differingRuns(const QByteArray& a, const QByteArray& b);
// Writes one stretch through the operations (memory in pieces of at most 2048 bytes).
bool writeStretch(DeviceOperations& operations, const QString& key, const Stretch& stretch);
