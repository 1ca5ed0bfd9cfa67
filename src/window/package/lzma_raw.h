#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Raw LZMA1 streams as packages carry them: a 5-byte properties header
// (lc/lp/pb byte, 32-bit dictionary size) kept apart from the compressed bytes.
namespace lzmaraw {

struct Limits {
    quint64 maxOutput = quint64(1) << 30; // bytes a body may decode to
    quint64 maxDecoderMemory = quint64(80) << 20; // dictionary and decoder state
    quint64 preallocate = quint64(64) << 20; // a declared size up to this is allocated at once
};

// Decodes compressed into at most expectedSize bytes; stops when expectedSize
// bytes are out, like the LZMA SDK's finish-any mode. The output grows with the
// bytes actually decoded, never to a size taken on trust. Nothing, with error
// set, on bad properties, limits passed, corrupt or truncated data.
std::optional<QByteArray> decode(
    const QByteArray& properties, const QByteArray& compressed, quint64 expectedSize, const Limits& limits,
    QString* error = nullptr);

struct Encoded {
    QByteArray properties; // 5 bytes
    QByteArray compressed;
};

// Encodes with the given xz preset (0-9); nothing when the encoder fails.
std::optional<Encoded> encode(const QByteArray& plain, quint32 preset = 6);

} // namespace lzmaraw
