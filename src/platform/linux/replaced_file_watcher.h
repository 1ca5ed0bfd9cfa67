#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;

// Tells when a file may have changed, also when a tool replaced it by renaming a new file over it
// (which drops the file from a plain file watch): its folder is watched too, so any change there
// reports as well, and the reader compares what it reads with what it had.
class ReplacedFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit ReplacedFileWatcher(const QString& path, QObject* parent = nullptr);

    // False when the file does not exist (nothing will be reported).
    bool start();
    // No signal after this.
    void stop();
    bool isWatching() const { return m_watcher != nullptr; }
    const QString& path() const { return m_path; }

signals:
    void changed();

private:
    void onChange();

    QString m_path;
    QFileSystemWatcher* m_watcher = nullptr;
};
