#pragma once

#include <QString>

// Held while one read-change-write of files in a folder that other processes change too (a console
// and the client on one application folder) runs: an exclusive flock on "<folder>/.lock". Another
// process or another thread waits for it; the thread holding it may take it again (it only counts).
// Made when the folder is missing; when the lock file cannot be made (a read-only folder) nothing is
// held, and the writes that follow fail on their own.
class FolderLock {
public:
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_held; }

private:
    QString m_path;
    bool m_held = false;
};
