#pragma once

#include "window/package/lzma_raw.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// The package format: 128 bytes not interpreted, the SHA-1 of everything from
// offset 148, the 5-byte LZMA properties, the decoded body size (32-bit LE) and
// the raw LZMA1 body. The body is a QDataStream (version 14): title, entry
// count, then (path, size, data) per entry.
namespace package {

constexpr int DigestOffset = 128;
constexpr int DigestSize = 20;
constexpr int PropertiesOffset = 148;
constexpr int BodySizeOffset = 153;
constexpr int BodyOffset = 157;

struct Entry {
    QString path;
    QByteArray data;
};

struct Body {
    QString title;
    QVector<Entry> entries;
    // The decoded body. parseBody's entries point into it rather than copy
    // it, so their data is valid while this Body (or a copy of it) lives.
    QByteArray storage {};
};

// Checks the digest and decodes the body. Nothing, with error set, for a file
// of 157 bytes or less, a digest mismatch or a body that does not decode
// within the limits.
std::optional<QByteArray> unpackBody(const QByteArray& file, const lzmaraw::Limits& limits, QString* error = nullptr);

// Reads the body's entries in order. Lengths in the stream are checked against
// the bytes left before anything is allocated. Nothing, with error set, on a
// stream error, a count of 0 or a data length other than the entry's size.
std::optional<Body> parseBody(QByteArray body, QString* error = nullptr);

// Writers, for the tools and the tests.
QByteArray serializeBody(const Body& body);
// Wraps a serialized body: compresses it, fills the header and the digest.
std::optional<QByteArray> packBody(const QByteArray& body, quint32 preset = 6);
// Recomputes the digest of a package whose bytes were edited.
void sealDigest(QByteArray& file);

} // namespace package
