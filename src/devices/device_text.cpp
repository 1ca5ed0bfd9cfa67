/*
 * Parses the text parameters of device operations: hexadecimal through strtoll, decimal through
 * QString::toInt, and byte lists as comma-separated parts each read as hexadecimal.
 */
#include "device_text.h"

#include <QStringList>

#include <cstdlib>

namespace devicetext {

std::uint32_t address(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    return std::uint32_t(std::strtoll(latin.constData(), nullptr, 16));
}

int decimal(const QString& text)
{
    return text.toInt();
}

std::optional<QByteArray> byteList(const QString& text, int expectedCount)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != expectedCount)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(parts.size());
    for (const QString& part : parts)
        bytes.append(char(address(part) & 0xFF));
    return bytes;
}

} // namespace devicetext
