// Firmware image layout and its check value, shared by the library's boot
// loader, the client's updater and our image writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fwimage {
constexpr std::uint32_t Magic = 0x1016;
constexpr std::size_t DataOffset = 264;
constexpr std::size_t LengthOffset = 66143;
constexpr std::size_t CheckOffset = 66151;
constexpr std::size_t AreaSize = 67200;
constexpr std::size_t BlockSize = 2000;

// The check value is CRC-32 (IEEE, reflected, as zlib computes it) of the image data.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace fwimage
