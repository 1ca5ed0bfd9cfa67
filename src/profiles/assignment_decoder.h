#pragma once

#include "profiles/assignment_encoder.h"

#include <QByteArray>
#include <QString>

#include <optional>

class FunctionMap;

// Button records and data blocks read from a device, turned back into the request members that
// write exactly those bytes: the encoders run backwards. Every answer is checked by encoding it
// again; bytes that no request produces answer nothing.
namespace assignment {

// The members of a "CustomButton" request (mode and taskIndex as given) that write record: a
// device function of the map ("MOUSE"), a key combination ("HOTKEY"), a DPI step ("DPI"), a
// cleared button ("DISABLED"), else the record's code as it stands ("MULTIMEDIA").
std::optional<Request> decodeRecord(
    const QByteArray& record, const QString& mode, const QString& taskIndex, const FunctionMap& map);

// The record bytes a request writes (what buildRecord() writes as a byte list); empty when refused.
QByteArray recordBytes(const Request& request, const FunctionMap& map);

// The "DrviceDataCode" that "WriteDeviceMultimedia" with this length writes as bytes: a DPI value
// in decimal for length 5, six hex digits for length 3, two for length 1, else "0x.." items.
std::optional<QString> decodeMultimedia(const QByteArray& bytes, int length);

// The bytes "WriteDeviceMultimedia" writes for data and length; empty when refused.
QByteArray multimediaBytes(const QString& data, int length);

} // namespace assignment
