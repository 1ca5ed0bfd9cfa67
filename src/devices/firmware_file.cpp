/*
 * Loads a firmware image file into a fixed-size, zero-padded area, checks its header, and slices
 * the image data into blocks for writing. parseFirmwareFile must succeed before block and
 * blockCount are used, since they rely on length lying inside the area.
 */
#include "firmware_file.h"

#include "firmware_image.h"

#include <QtEndian>

std::optional<FirmwareFile> parseFirmwareFile(const QByteArray& contents, QString* error)
{
    if (contents.size() > int(fwimage::AreaSize)) {
        *error = QStringLiteral("image file larger than %1 bytes").arg(fwimage::AreaSize);
        return std::nullopt;
    }
    FirmwareFile file;
    file.area = QByteArray(int(fwimage::AreaSize), '\0');
    // Shorter files are padded with zeros up to AreaSize, so the header reads below never run past
    // the buffer.
    file.area.replace(0, contents.size(), contents);
    const auto* p = reinterpret_cast<const uchar*>(file.area.constData());
    if (qFromLittleEndian<quint32>(p) != fwimage::Magic || qFromLittleEndian<quint32>(p + 4) != 0) {
        *error = QStringLiteral("not a firmware image");
        return std::nullopt;
    }
    file.length = qFromLittleEndian<quint64>(p + fwimage::LengthOffset);
    file.check = qFromLittleEndian<quint32>(p + fwimage::CheckOffset);
    if (file.length > fwimage::AreaSize - fwimage::DataOffset) {
        *error = QStringLiteral("image length %1 reaches past the image area").arg(file.length);
        return std::nullopt;
    }
    return file;
}

int FirmwareFile::blockCount() const
{
    // One more than the number of whole blocks. With a 2000-byte block, a length of 4000 gives 3
    // blocks, the last of them empty, and a length of 0 gives one empty block.
    return int(length / fwimage::BlockSize) + 1;
}

QByteArray FirmwareFile::block(int i) const
{
    const std::uint64_t offset = std::uint64_t(i) * fwimage::BlockSize;
    // Clamps to what remains. With length 4500 and 2000-byte blocks, block 2 gets 500 bytes, and
    // any block past the end gets 0.
    const std::uint64_t n = std::min<std::uint64_t>(fwimage::BlockSize, length - std::min(length, offset));
    return area.mid(int(fwimage::DataOffset + offset), int(n));
}
