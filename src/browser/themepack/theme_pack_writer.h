#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// Writes the theme pack layout that ThemePack reads: the header stored as is,
// the entry table and data areas stored with the inverse of the reader's shift.
struct ThemePackFile {
    QString name; // path inside the pack, "theme/main/client.html" for the key "main/client.html"
    QByteArray data;
};

struct ThemePackWriteOptions {
    quint8 direction = 1; // 0: the reader adds the shift; anything else: it subtracts it
    quint8 shift = 0x5A;
};

// The pack bytes, or nothing (with error set) when a name does not fit its
// 149 bytes or the pack would pass 4 GiB.
std::optional<QByteArray> writeThemePack(
    const QVector<ThemePackFile>& files, const ThemePackWriteOptions& options, QString* error = nullptr);

// Every file below dir, named "<base>/<relative path>" where base is the pack
// file name without its last four characters; sorted by path. Nothing with an
// error set when the folder cannot be read.
std::optional<QVector<ThemePackFile>> collectThemePackFiles(
    const QString& dir, const QString& packFileName, QString* error = nullptr);
