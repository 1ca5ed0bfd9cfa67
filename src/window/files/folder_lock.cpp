#include "window/files/folder_lock.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct Held {
    int fd = -1;
    int count = 0;
};

// Per thread: an flock belongs to an open file, so a second open in another thread waits like another process.
thread_local QHash<QString, Held> t_held;

} // namespace

FolderLock::FolderLock(const QString& folder)
    : m_path(QDir::cleanPath(folder) + QStringLiteral("/.lock"))
{
    Held& held = t_held[m_path];
    if (held.count > 0) {
        ++held.count;
        m_held = true;
        return;
    }
    QDir().mkpath(folder);
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        t_held.remove(m_path);
        return;
    }
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        t_held.remove(m_path);
        return;
    }
    held = { fd, 1 };
    m_held = true;
}

FolderLock::~FolderLock()
{
    if (!m_held)
        return;
    auto it = t_held.find(m_path);
    if (it == t_held.end() || --it->count > 0)
        return;
    ::close(it->fd); // closing the only descriptor of the open file lets the lock go
    t_held.erase(it);
}
