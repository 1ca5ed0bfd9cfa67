#include "window/files/page_files.h"

#include "window/files/base_path.h"
#include "window/files/file_open.h"
#include "window/files/xpath_print.h"

#include <QFileInfo>
#include <QSaveFile>

namespace files {
namespace {

// The pages' XML files are a few hundred kilobytes at most.
constexpr qint64 MaxPageFileBytes = 64 * 1024 * 1024;

} // namespace

PageFiles::PageFiles(QString readFolder, QString writeFolder)
    : m_readFolder(std::move(readFolder))
    , m_writeFolder(std::move(writeFolder))
{
}

std::optional<QByteArray> PageFiles::read(const QString& relative)
{
    const std::optional<QString> path = resolveUnder(m_readFolder, relative);
    if (!path)
        return std::nullopt;
    const auto cached = m_cache.constFind(*path);
    if (cached != m_cache.constEnd())
        return *cached;
    // Only regular files: a FIFO or device planted in the shared temporary folder would block or never end.
    files::FileRead file = readRegularFile(*path, MaxPageFileBytes);
    if (!file.ok())
        return QByteArray();
    // Text as the pages wrote it: line ends are normalised the way a text read would.
    QByteArray text = std::move(file.bytes);
    text.replace("\r\n", "\n");
    m_cache.insert(*path, text);
    return text;
}

bool PageFiles::modify(const QString& relative, const QString& content)
{
    const std::optional<QString> path = resolveUnder(m_writeFolder, relative);
    if (!path)
        return false;
    const std::optional<QByteArray> printed = formatDocument(content);
    if (!printed)
        return false;
    if (!QFileInfo::exists(*path))
        writeAtomically(*path, *printed);
    qInfo("%s", printed->constData());
    m_cache.insert(*path, *printed);
    if (!m_modified.contains(*path))
        m_modified.append(*path);
    return true;
}

bool PageFiles::writeModifiedFiles()
{
    if (m_cache.isEmpty())
        return false;
    QStringList failed;
    for (const QString& path : qAsConst(m_modified)) {
        if (!writeAtomically(path, m_cache.value(path)))
            failed.append(path);
    }
    m_modified = failed;
    return failed.isEmpty();
}

bool writeAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace files
