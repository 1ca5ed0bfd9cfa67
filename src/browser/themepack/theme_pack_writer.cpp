/*
 * Builds a theme pack in memory from named files, and gathers those files from a folder.
 * writeThemePack sizes the whole pack first and fills the plain header. It then writes the entry
 * table and the data areas back to back in the given order. Last, it transforms everything after
 * the header in place with ThemePack::decode, run the opposite way to the reader.
 * collectThemePackFiles yields the list that writeThemePack takes; an empty folder gives an empty
 * list, which writeThemePack then refuses.
 */
#include "browser/themepack/theme_pack_writer.h"

#include "browser/themepack/theme_pack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

void putLe32(char* p, quint32 value)
{
    qToLittleEndian<quint32>(value, reinterpret_cast<uchar*>(p));
}

} // namespace

std::optional<QByteArray> writeThemePack(
    const QVector<ThemePackFile>& files, const ThemePackWriteOptions& options, QString* error)
{
    if (files.isEmpty()) {
        setError(error, QStringLiteral("a pack needs at least one file"));
        return std::nullopt;
    }
    // Sizes are summed in 64 bits before the int check; two files of 10 and 5 bytes give tableEnd
    // 20 + 2*208 = 436 and total 451.
    const qint64 tableEnd = ThemePack::HeaderSize + qint64(files.size()) * ThemePack::EntrySize;
    qint64 total = tableEnd;
    for (const ThemePackFile& file : files)
        total += file.data.size();
    if (total > qint64(INT_MAX)) {
        setError(error, QStringLiteral("the pack would be larger than 2 GiB"));
        return std::nullopt;
    }

    // Zero-filled, so the header's spare bytes and each name's tail up to its 150 bytes stay zero.
    QByteArray pack(int(total), '\0');
    char* out = pack.data();
    // Both copies include the terminating zero: "DBPAK" fills bytes 0 to 5 and "1.0" fills bytes 6
    // to 9.
    std::memcpy(out, "DBPAK", 6);
    std::memcpy(out + 6, "1.0", 4);
    putLe32(out + 12, quint32(files.size()));
    out[16] = char(options.direction);
    out[17] = char(options.shift);

    // Data starts right after the table; in the example above the files land at 436 and 446. The
    // total fits in an int, so this 32-bit offset cannot wrap.
    quint32 offset = quint32(tableEnd);
    for (int i = 0; i < files.size(); ++i) {
        const QByteArray name = files[i].name.toUtf8();
        // A name of at most 149 bytes keeps a zero after it inside the 150-byte field; on a
        // failing name the half-built pack is discarded.
        if (name.size() >= ThemePack::NameSize || name.contains('\0')) {
            setError(error, QStringLiteral("name longer than %1 bytes: %2").arg(ThemePack::NameSize - 1).arg(files[i].name));
            return std::nullopt;
        }
        char* entry = out + ThemePack::HeaderSize + i * ThemePack::EntrySize;
        std::memcpy(entry + ThemePack::NameOffset, name.constData(), size_t(name.size()));
        putLe32(entry + ThemePack::SizeOffset, quint32(files[i].data.size()));
        putLe32(entry + ThemePack::DataOffsetOffset, offset);
        std::memcpy(out + offset, files[i].data.constData(), size_t(files[i].data.size()));
        offset += quint32(files[i].data.size());
    }

    // The writer stores the inverse of the reader's transform.
    const bool readerSubtracts = options.direction != 0;
    // Only bytes from HeaderSize on are transformed, so the header keeps its direction and shift
    // readable to the reader.
    ThemePack::decode(out + ThemePack::HeaderSize, out + ThemePack::HeaderSize, total - ThemePack::HeaderSize,
        !readerSubtracts, options.shift);
    return pack;
}

std::optional<QVector<ThemePackFile>> collectThemePackFiles(
    const QString& dir, const QString& packFileName, QString* error)
{
    const QFileInfo root(dir);
    if (!root.isDir()) {
        setError(error, QStringLiteral("not a folder: %1").arg(dir));
        return std::nullopt;
    }
    // Drops the last four characters, so "theme.pak" gives the base "theme".
    const QString base = packFileName.left(packFileName.size() - 4);
    const QDir rootDir(root.absoluteFilePath());
    QVector<ThemePackFile> files;
    QDirIterator it(rootDir.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // One unreadable file fails the whole collection.
        if (!file.open(QIODevice::ReadOnly)) {
            setError(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            return std::nullopt;
        }
        files.append({ base + QLatin1Char('/') + rootDir.relativeFilePath(path), file.readAll() });
    }
    // Sorting by name fixes the table order whatever order the iterator visits files in.
    std::sort(files.begin(), files.end(),
        [](const ThemePackFile& a, const ThemePackFile& b) { return a.name < b.name; });
    return files;
}
