#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// How device operations read their text parameters.
namespace devicetext {
// Hexadecimal like strtol base 16: optional "0x", stops at the first non-hex
// character, no digits gives 0.
std::uint32_t address(const QString& text);
// Decimal; invalid text gives 0.
int decimal(const QString& text);
// Parts joined by "," (empty parts kept, read as 0), each the low 8 bits of a
// hexadecimal number; nothing when the part count is not expectedCount.
std::optional<QByteArray> byteList(const QString& text, int expectedCount);
} // namespace devicetext
