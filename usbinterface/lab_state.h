// What the simulated devices remember between calls and between runs: memory,
// properties, boot-loader progress, the latest lighting frame. Kept in the
// state file beside the lab file.
#pragma once

#include "lab_model.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct DeviceState {
    QByteArray memory;
    QMap<int, QByteArray> properties;
    QMap<int, QByteArray> deviceProperties;
    QString versionNumber;
    QString serial;
    bool bootLoader = false;
    // Boot loader: the image being written, and whether the last check matched it.
    bool erased = false;
    bool checkPassed = false;
    QByteArray rom;
    // The firmware the device runs: its length and check value (0 until an update).
    quint32 firmwareLength = 0;
    quint32 firmwareCheck = 0;
    qint64 frameCount = 0;
    QByteArray lastFrame;
    qint64 resets[4] = {};
    // Memory, property and device-property writes that landed, for counting what a client wrote.
    qint64 writeCount = 0;
    // Test control: the next memory or property write lands with one byte flipped.
    bool corruptNextWrite = false;
    // The boot loader's calls of the latest update, for inspection ("erase", "write 2000@0", ...).
    QStringList updateLog;
};

struct LabState {
    QMap<QString, DeviceState> devices;
};

DeviceState initialDeviceState(const LabDevice& device);
QByteArray serializeState(const LabState& state);
// A state file that does not parse reads as empty: the lab's initial contents return.
LabState parseState(const QByteArray& json);
// Adds the initial state of every lab device that has none, and resets a memory
// whose size no longer matches its lab description.
void mergeLabIntoState(const Lab& lab, LabState* state);
