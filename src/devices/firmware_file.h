#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// A firmware image file read into the 67200-byte image area.
struct FirmwareFile {
    QByteArray area;
    std::uint64_t length = 0;
    std::uint32_t check = 0;

    // The image bytes of block i (2000 bytes from offset 264, fewer for the last).
    QByteArray block(int i) const;
    int blockCount() const;
};

// Checks the magic, the zero word and that the image lies inside the area; a
// file longer than the area is refused rather than cut. Sets error on refusal.
std::optional<FirmwareFile> parseFirmwareFile(const QByteArray& contents, QString* error);
