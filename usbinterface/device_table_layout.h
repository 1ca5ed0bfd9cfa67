// Byte layout shared by the library that fills the device table and the client
// that reads it. Packed, little-endian.
#pragma once

#include <cstddef>

namespace devtable {
constexpr std::size_t TableSize = 42102;
constexpr std::size_t MaxEntries = 20;
constexpr std::size_t EntrySize = 2105;
constexpr std::size_t EntriesOffset = 2;

// Offsets within one entry.
constexpr std::size_t NameOffset = 0, NameSize = 40;
constexpr std::size_t IdentityOffset = 40, IdentitySize = 17;
constexpr std::size_t SerialOffset = 57, SerialSize = 14;
constexpr std::size_t ShortTextOffset = 71, ShortTextSize = 2;
constexpr std::size_t VendorIdOffset = 73;
constexpr std::size_t ProductIdOffset = 77;
constexpr std::size_t PathOffset = 1085, PathSize = 510;
constexpr std::size_t ProductTextOffset = 1595, ProductTextSize = 510;

// The collection filter: 20 (usage, usage page) pairs of 16-bit values.
constexpr std::size_t FilterPairs = 20;

// Read buffer of dcReadAddress: a 16-byte header, then the data.
constexpr std::size_t ReadBufferSize = 256;
constexpr std::size_t ReadHeaderSize = 16;
constexpr std::size_t ReadDataMax = ReadBufferSize - ReadHeaderSize;
constexpr std::size_t WriteBufferSize = 2048;
constexpr std::size_t BootPathBufferSize = 500;
constexpr std::size_t RomBlockMax = 2000;
constexpr std::size_t RomAreaSize = 67200;
} // namespace devtable
