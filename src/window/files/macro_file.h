#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

namespace files {

// Software-macro files: a QDataStream (version 14, big-endian) holding the
// magic 0x0A0B0C0D and one byte array, the Base64 of the macro text's UTF-8.
constexpr quint32 kMacroMagic = 0x0A0B0C0Du;
// Far beyond any macro a page can build; a length field above it is a broken or hostile file.
constexpr quint32 kMacroMaxBytes = 16u * 1024u * 1024u;

QByteArray encodeMacroFile(const QString& macroText);
// The macro text of a file's contents; nothing for a wrong magic, a short
// file or a length field beyond the data or kMacroMaxBytes.
std::optional<QString> decodeMacroFile(const QByteArray& contents);

// The name a saved macro file is given: every ".macro" removed from the file
// name, then "_游戏宏.macro" appended, in the same folder.
QString macroFileName(const QString& chosenPath);

} // namespace files
