/*
 * Builds firmware image files in the layout that firmware_image.h fixes, and makes reproducible
 * sample data to put in them. makeFirmwareImage writes a little-endian magic at the start, the
 * data at DataOffset, then a 64-bit length and a 32-bit check value at their fixed offsets. Zero
 * bytes fill every gap between these fields.
 */
#include "firmware_writer.h"

#include "firmware_image.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

QByteArray makeFirmwareImage(const QByteArray& data, std::optional<std::uint32_t> check, std::uint32_t magic,
    std::optional<std::uint64_t> length)
{
    const QByteArray image = data.left(int(fwimage::AreaSize - fwimage::DataOffset));
    // An explicit check, or an explicit length, lets a caller write a header that disagrees with
    // the data. Otherwise the check is the CRC-32 of the data that was kept, and the length is its
    // size.
    const std::uint32_t checkValue = check.value_or(
        fwimage::crc32(reinterpret_cast<const std::uint8_t*>(image.constData()), std::size_t(image.size())));
    std::vector<std::uint8_t> file(fwimage::CheckOffset + 4, 0);
    qToLittleEndian<quint32>(magic, file.data());
    std::copy(image.constBegin(), image.constEnd(), file.begin() + std::ptrdiff_t(fwimage::DataOffset));
    qToLittleEndian<quint64>(length.value_or(std::uint64_t(image.size())), file.data() + fwimage::LengthOffset);
    qToLittleEndian<quint32>(checkValue, file.data() + fwimage::CheckOffset);
    return QByteArray(reinterpret_cast<const char*>(file.data()), int(file.size()));
}

QByteArray sampleFirmwareData(int length, std::uint32_t seed)
{
    QByteArray data(length, '\0');
    // This is a linear congruential generator, and the top byte of each state becomes the next
    // data byte. Forcing the low bit means seeds 0 and 1 give the same data: both start from 1, so
    // the first state is 1015568748 and the first byte is 60.
    std::uint32_t x = seed | 1u;
    for (char& c : data) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return data;
}
