#include "platform/linux/replaced_file_watcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

ReplacedFileWatcher::ReplacedFileWatcher(const QString& path, QObject* parent)
    : QObject(parent)
    , m_path(QFileInfo(path).absoluteFilePath())
{
}

bool ReplacedFileWatcher::start()
{
    if (m_watcher)
        return true;
    // Nothing is watched for a file not there yet; start must be called again once it exists.
    if (!QFileInfo::exists(m_path))
        return false;
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(m_path);
    // The folder watch catches a file renamed over the path, which the file watch loses.
    m_watcher->addPath(QFileInfo(m_path).absolutePath());
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ReplacedFileWatcher::onChange);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ReplacedFileWatcher::onChange);
    return true;
}

void ReplacedFileWatcher::stop()
{
    // Deleting the watcher drops its connections, so no onChange follows.
    delete m_watcher;
    m_watcher = nullptr;
}

void ReplacedFileWatcher::onChange()
{
    if (!m_watcher)
        return;
    // A file renamed over the watched one is a new file: watch it again.
    if (!m_watcher->files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
    emit changed();
}
