// The lab file: a JSON description of the simulated devices. Parsing validates
// every field and names the first bad one; nothing here touches the disk.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

// The three discovery kinds: a path holding "0103F6", a "col02" path, and a
// path that discovery keys by vendor and product id ("collection").
enum class LabKind { Marker0103F6, Col02, Collection };

struct LabDevice {
    QString id;
    LabKind kind = LabKind::Col02;
    quint32 vendorId = 0x258A;
    quint32 productId = 0;
    QString name;
    QString identity; // at most 14 bytes
    QString versionNumber; // two characters
    QString serial; // at most 14 bytes
    QString path; // as discovery sees it; generated from the kind when the file has none
    QString product; // the UTF-16 text after the path
    quint16 usage = 1;
    quint16 usagePage = 0xFFA0;
    QByteArray initialMemory;
    QMap<int, QByteArray> initialProperties;
    quint32 buttonAddress = 0;
    quint32 buttonSize = 0;
    bool plugged = true;

    QString bootPath() const;
};

struct Lab {
    QVector<LabDevice> devices;
    // Also list the attached devices of vendor 0x258A (through hidapi).
    bool realDevices = false;
    // The program whose window is in front, for a client without a desktop (the console): an
    // executable's file name, empty for no window. The device library itself never reads it.
    QString activeProgram;

    const LabDevice* find(const QString& id) const;
};

// The largest lab file read, and the largest state file: a lab names a handful of devices, a state
// holds their memories.
constexpr qint64 kLabFileMaxBytes = 8 << 20;
constexpr qint64 kLabStateMaxBytes = 64 << 20;

// Parses and validates a lab file; on failure returns nothing and sets error to
// "<field>: <reason>", for example "devices[1].serial: longer than 14 bytes".
std::optional<Lab> parseLab(const QByteArray& json, QString* error);

QString labKindName(LabKind kind);

// Whether text can be "activeProgram": at most 255 bytes, no "/" and no control characters.
bool isProgramFileName(const QString& text);

// Strict hexadecimal byte list "0A,FF,7" (lab files only; the client's reading is lenient).
std::optional<QByteArray> parseHexBytes(const QString& text);
