#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The paths of the event* nodes in an input folder, by name.
QStringList eventNodes(const QString& folder);

// Watches a folder of input device nodes (/dev/input) through inotify for event* nodes that
// appear. udev sets a node's owner and mode only after making it, so a node that could not be
// taken yet is announced again whenever its attributes change, until the caller settles it.
class InputFolderWatch {
public:
    explicit InputFolderWatch(const QString& folder);
    ~InputFolderWatch();
    InputFolderWatch(const InputFolderWatch&) = delete;
    InputFolderWatch& operator=(const InputFolderWatch&) = delete;

    // The inotify descriptor (non-blocking), readable when something happened; -1 when the folder cannot be watched.
    int fd() const { return m_fd; }
    // Reads what happened: the paths of event* nodes just made, and of those made earlier but not
    // settled whose attributes changed, in the order it happened; every event* node there when
    // the kernel's queue overflowed and events were lost.
    QStringList takeAnnounced();
    // The caller took the node, or never will: changes of its attributes are not announced any more.
    void settle(const QString& path);

private:
    QString m_folder;
    int m_fd = -1;
    QSet<QString> m_pending; // announced, not settled, still there
};
