/*
 * Reads and writes the package file and its body. unpackBody checks the SHA-1 and decodes the LZMA
 * body; parseBody then walks the decoded bytes with BodyReader. On the write side, serializeBody
 * builds the body stream, packBody compresses it and fills the header, and sealDigest writes the
 * SHA-1 last. The reader checks every length against the bytes left before it uses that length,
 * and entry data points into the Body's storage rather than being copied.
 */
#include "window/package/package_format.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QtEndian>

#include <array>
#include <cstring>

namespace package {
namespace {

// Used both by BodyReader's string reads and by serializeBody, so reading and writing agree on how
// a QString is encoded.
constexpr int StreamVersion = QDataStream::Qt_5_1; // 14
// A QDataStream length of all ones marks a null QString or QByteArray, with no bytes after it.
constexpr quint32 NullLength = 0xFFFFFFFFu;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The hash covers everything from the properties to the end, so the leading 128 bytes and the
// digest field itself are outside it; unpackBody and sealDigest both use this same range.
QByteArray digestOf(const QByteArray& file)
{
    return QCryptographicHash::hash(
        QByteArray::fromRawData(file.constData() + PropertiesOffset, file.size() - PropertiesOffset),
        QCryptographicHash::Sha1);
}

// A bounded reader over the body: every length is checked against what is
// left before a byte is allocated, so forged counts fail cleanly.
class BodyReader {
public:
    // Keeps a reference, so the bytes must outlive the reader; parseBody passes the Body's own
    // storage.
    explicit BodyReader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    bool readUInt32(quint32& value)
    {
        if (left() < 4)
            return false;
        // Big-endian, as QDataStream writes its length prefixes.
        value = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(m_bytes.constData() + m_pos));
        m_pos += 4;
        return true;
    }

    bool readString(QString& value)
    {
        quint32 length = 0;
        if (!readUInt32(length))
            return false;
        if (length == NullLength) {
            value = QString();
            return true;
        }
        // UTF-16 takes two bytes a character, so an odd length cannot be a string; both checks run
        // before QDataStream reads or allocates anything.
        if (length % 2 != 0 || length > left())
            return false;
        // QDataStream's QString is UTF-16 big-endian: read it the way Qt does.
        QDataStream stream(QByteArray::fromRawData(m_bytes.constData() + m_pos - 4, int(length) + 4));
        stream.setVersion(StreamVersion);
        stream >> value;
        // The stream re-reads the 4-byte prefix to see a whole QString record, but readUInt32
        // already counted it, so only the character bytes move m_pos: a length of 6 is 3
        // characters, a record of 10 bytes, and m_pos moves 6.
        m_pos += length;
        return stream.status() == QDataStream::Ok;
    }

    bool readBytes(QByteArray& value)
    {
        quint32 length = 0;
        if (!readUInt32(length))
            return false;
        if (length == NullLength) {
            value = QByteArray();
            return true;
        }
        if (length > left())
            return false;
        // fromRawData does not copy, so the entry's data stays valid only while the bytes behind
        // the reader live.
        value = QByteArray::fromRawData(m_bytes.constData() + m_pos, int(length));
        m_pos += length;
        return true;
    }

private:
    // Every advance of m_pos is checked first, so m_pos never passes the end and this never goes
    // negative.
    quint64 left() const { return quint64(m_bytes.size() - m_pos); }

    const QByteArray& m_bytes;
    int m_pos = 0;
};

} // namespace

std::optional<QByteArray> unpackBody(const QByteArray& file, const lzmaraw::Limits& limits, QString* error)
{
    if (file.size() <= BodyOffset) {
        setError(error, QStringLiteral("not a package: %1 bytes").arg(file.size()));
        return std::nullopt;
    }
    // The digest is checked before any decoding, so altered bytes never reach the LZMA decoder.
    if (digestOf(file) != file.mid(DigestOffset, DigestSize)) {
        setError(error, QStringLiteral("digest does not match"));
        return std::nullopt;
    }
    // The declared size is little-endian, unlike the body's big-endian fields; it serves only as
    // the decoder's expected size, and the limits still cap it.
    const quint32 size = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(file.constData() + BodySizeOffset));
    return lzmaraw::decode(file.mid(PropertiesOffset, 5),
        QByteArray::fromRawData(file.constData() + BodyOffset, file.size() - BodyOffset), size, limits, error);
}

std::optional<Body> parseBody(QByteArray bytes, QString* error)
{
    Body body;
    // The bytes move into the Body before the reader refers to them, so each entry's data points
    // into memory the Body owns.
    body.storage = std::move(bytes);
    BodyReader reader(body.storage);
    quint32 count = 0;
    if (!reader.readString(body.title) || !reader.readUInt32(count)) {
        setError(error, QStringLiteral("body header is cut short"));
        return std::nullopt;
    }
    if (count == 0) {
        setError(error, QStringLiteral("package has no entries"));
        return std::nullopt;
    }
    for (quint32 i = 0; i < count; ++i) {
        Entry entry;
        quint32 size = 0;
        // The size field and the data's own length prefix must agree: a size of 10 with 8 data
        // bytes fails below.
        if (!reader.readString(entry.path) || !reader.readUInt32(size) || !reader.readBytes(entry.data)) {
            setError(error, QStringLiteral("entry %1 is cut short").arg(i));
            return std::nullopt;
        }
        if (quint32(entry.data.size()) != size) {
            setError(error, QStringLiteral("entry %1 holds %2 bytes, not %3").arg(i).arg(entry.data.size()).arg(size));
            return std::nullopt;
        }
        body.entries.append(std::move(entry));
    }
    return body;
}

QByteArray serializeBody(const Body& body)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(StreamVersion);
    // QDataStream writes each QByteArray with its own length prefix, so an entry's size appears
    // twice, matching the two reads in parseBody.
    stream << body.title << quint32(body.entries.size());
    for (const Entry& entry : body.entries)
        stream << entry.path << quint32(entry.data.size()) << entry.data;
    return bytes;
}

std::optional<QByteArray> packBody(const QByteArray& body, quint32 preset)
{
    const auto encoded = lzmaraw::encode(body, preset);
    if (!encoded)
        return std::nullopt;
    // Zero-filled, so the header bytes the text and the properties do not cover stay zero,
    // including the digest field until sealDigest fills it.
    std::array<char, BodyOffset> header {};
    std::memcpy(header.data(), "tessavine package", 17);
    std::memcpy(header.data() + PropertiesOffset, encoded->properties.constData(), 5);
    // The plain size of the body, which unpackBody later passes to the decoder as the expected
    // output size.
    qToLittleEndian<quint32>(quint32(body.size()), header.data() + BodySizeOffset);
    QByteArray file = QByteArray(header.data(), int(header.size())) + encoded->compressed;
    // Sealed last, because the hash covers the header fields and the compressed bytes written
    // above.
    sealDigest(file);
    return file;
}

void sealDigest(QByteArray& file)
{
    // A file too short to reach the properties is left unchanged.
    if (file.size() < PropertiesOffset)
        return;
    const QByteArray digest = digestOf(file);
    std::memcpy(file.data() + DigestOffset, digest.constData(), DigestSize);
}

} // namespace package
