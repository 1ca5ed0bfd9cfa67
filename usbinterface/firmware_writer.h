#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// A firmware image file holding data, with the given check value (the data's
// CRC-32 when none is given) and magic. Data longer than the image area is cut.
QByteArray makeFirmwareImage(const QByteArray& data, std::optional<std::uint32_t> check = std::nullopt,
    std::uint32_t magic = 0x1016, std::optional<std::uint64_t> length = std::nullopt);

// length bytes of reproducible sample data.
QByteArray sampleFirmwareData(int length, std::uint32_t seed);
