#include "platform/linux/input_folder_watch.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

QStringList eventNodes(const QString& folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({ QStringLiteral("event*") }, QDir::Files | QDir::System, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

InputFolderWatch::InputFolderWatch(const QString& folder)
    : m_folder(folder)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0
        && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_ATTRIB | IN_DELETE) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

InputFolderWatch::~InputFolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList InputFolderWatch::takeAnnounced()
{
    QStringList announced;
    if (m_fd < 0)
        return announced;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* rawName = buffer + at + sizeof(inotify_event);
            at += ssize_t(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost: every node there may be new.
                for (const QString& path : eventNodes(m_folder)) {
                    m_pending.insert(path);
                    if (!announced.contains(path))
                        announced << path;
                }
                continue;
            }
            if (event.len == 0)
                continue;
            const QString name = QFile::decodeName(QByteArray(rawName, int(strnlen(rawName, event.len))));
            if (!name.startsWith(QLatin1String("event")))
                continue;
            const QString path = QDir(m_folder).filePath(name);
            if (event.mask & IN_DELETE) {
                m_pending.remove(path);
            } else if (event.mask & IN_CREATE) {
                m_pending.insert(path);
                announced << path;
            } else if ((event.mask & IN_ATTRIB) && m_pending.contains(path) && !announced.contains(path)) {
                announced << path;
            }
        }
    }
    return announced;
}

void InputFolderWatch::settle(const QString& path)
{
    m_pending.remove(path);
}
