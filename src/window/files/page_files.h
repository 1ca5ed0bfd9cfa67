#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace files {

// The page's XML files: read from one folder, changed in memory, written back
// to another. A cached file is never re-read; changes stay in memory until
// writeModifiedFiles().
class PageFiles {
public:
    PageFiles(QString readFolder, QString writeFolder);

    // The text of a page file below the read folder, read from disk once and
    // cached; empty when it cannot be read. Nothing when the path leaves the folder.
    std::optional<QByteArray> read(const QString& relative);

    // Replaces a page file below the write folder with content printed as
    // indented XML: cached and listed as modified, and saved at once when no
    // file exists there yet. False (and nothing changed) when the path leaves
    // the folder or content is not well-formed XML.
    bool modify(const QString& relative, const QString& content);

    // Writes every modified file, each atomically. True when all were written;
    // false when the cache is empty or a file failed. Files that failed stay listed.
    bool writeModifiedFiles();

    bool cacheEmpty() const { return m_cache.isEmpty(); }
    const QStringList& modifiedFiles() const { return m_modified; }

private:
    QString m_readFolder;
    QString m_writeFolder;
    QHash<QString, QByteArray> m_cache; // full path -> UTF-8 text
    QStringList m_modified; // full paths in the order of first change, no duplicates
};

// Replaces path with data in one step: a reader sees the old file or the new one, never a part.
bool writeAtomically(const QString& path, const QByteArray& data);

} // namespace files
