#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The largest lab file the client reads (the device library reads no more either).
constexpr qint64 kLabFileReadLimit = 8 << 20;

// The lab file's top-level object, read the way every named file is: a regular file only, never
// blocking on a FIFO or a device, never more than kLabFileReadLimit. Nothing, with error, when the
// file cannot be read or holds no JSON object.
std::optional<QJsonObject> readLabFile(const QString& path, QString* error = nullptr);

// Why the lab file at path cannot serve as a lab: empty when it can, or when it is not there yet
// (the lab tool or the bundled copy may make it later).
QString labFileProblem(const QString& path);
