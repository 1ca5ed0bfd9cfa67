#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// The theme pack "theme.pak": a 20-byte header ("DBPAK", "1.0", entry count,
// direction, shift), a table of 208-byte entries and the file data, table and
// data stored with a per-byte shift. The pack is read once and then only looked
// up, so a loaded pack may be shared across threads without a lock.
class ThemePack {
public:
    static constexpr int HeaderSize = 20;
    static constexpr int EntrySize = 208;
    static constexpr int NameOffset = 50;
    static constexpr int NameSize = 150;
    static constexpr int SizeOffset = 200;
    static constexpr int DataOffsetOffset = 204;
    // The largest pack read: the pages, their scripts and pictures take a few megabytes.
    static constexpr qint64 MaxFileBytes = 64 << 20;

    // Reads the pack at path: a regular file (links followed) of at most MaxFileBytes; a FIFO or a
    // device is refused without waiting. True when the header was valid and the entry table read; a
    // missing, refused or invalid pack leaves the map empty.
    bool load(const QString& path);

    // The same on bytes already in memory (decoded in place when not shared);
    // fileName gives the key base.
    bool loadFromBytes(QByteArray bytes, const QString& fileName);

    // The file bytes stored under key, or empty when the pack has none.
    QByteArray lookup(const QString& key) const;

    bool isLoaded() const { return m_loaded; }
    QByteArray header() const { return m_header; }
    // Decoded 208-byte entries, in table order (only the entries the file holds whole).
    QVector<QByteArray> entries() const;
    // Keys of the map, in key order.
    QStringList keys() const { return m_files.keys(); }
    bool contains(const QString& key) const { return m_files.contains(key); }

    // Key of an entry: the rest of the entry name after the pack's base name
    // (its file name without the last four characters) and one separator.
    static QString keyFor(const QString& entryName, const QString& packFileName);

    // The per-byte transform of the reader: size bytes from stored into plain
    // (the two may be the same buffer).
    static void decode(char* plain, const char* stored, qsizetype size, bool subtract, quint8 shift);

private:
    struct Area {
        int offset;
        int size;
    };

    void clear();

    bool m_loaded = false;
    QByteArray m_header;
    int m_entryCount = 0;
    // The whole file decoded in place; entries and data areas point into it.
    QByteArray m_storage;
    QMap<QString, Area> m_files;
};
