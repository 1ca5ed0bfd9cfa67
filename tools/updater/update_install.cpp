/*
 * Installs an unpacked update all or nothing. installUpdate copies every file below update into a
 * staging folder, then for each file moves any installed copy into a backup folder and renames the
 * staged file into place. If a step fails, it removes the files already installed in reverse order
 * and puts their backups back. Both helper folders are cleared at the start and at the end, and
 * the files under update are deleted only once every file is in place. processesRunning finds
 * processes whose /proc/PID/exe link points at the program's canonical path.
 */
#include "update_install.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kStaging = QStringLiteral(".update-staging");
const QString kBackup = QStringLiteral(".update-backup");

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Symbolic links are skipped. The paths come back relative to folder and sorted, so staging
    // and installing follow the same fixed order.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

bool makeParent(const QString& path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

InstallResult failed(const QString& error)
{
    InstallResult result;
    result.error = error;
    return result;
}

} // namespace

InstallResult installUpdate(const QString& appFolder)
{
    const QDir app(appFolder);
    const QString update = app.filePath(QStringLiteral("update"));
    const QString staging = app.filePath(kStaging);
    const QString backup = app.filePath(kBackup);
    // Leftovers from an interrupted earlier run are cleared, so staging and backup start empty.
    QDir(staging).removeRecursively();
    QDir(backup).removeRecursively();

    const QStringList files = filesBelow(update);
    // An empty or missing update folder fails before any installed file is touched.
    if (files.isEmpty())
        return failed(QStringLiteral("nothing to install in ") + update);

    // Copies, not moves: until everything is in place the update folder stays as downloaded.
    for (const QString& file : files) {
        const QString staged = QDir(staging).filePath(file);
        if (!makeParent(staged) || !QFile::copy(QDir(update).filePath(file), staged)) {
            QDir(staging).removeRecursively();
            return failed(QStringLiteral("cannot stage ") + file);
        }
    }

    InstallResult result;
    QStringList setAside;
    for (const QString& file : files) {
        const QString target = app.filePath(file);
        const QString aside = QDir(backup).filePath(file);
        bool done = makeParent(target);
        bool movedAside = false;
        // Only files that already exist are moved aside; a file new in this update has no backup
        // and is simply removed on rollback.
        if (done && QFileInfo::exists(target)) {
            done = makeParent(aside) && QFile::rename(target, aside);
            movedAside = done;
        }
        // rename() on the same file system replaces nothing half-way: the target is old or new.
        if (done)
            done = QFile::rename(QDir(staging).filePath(file), target);
        if (!done) {
            // The current file's original copy goes back first, then the earlier files are undone.
            if (movedAside)
                QFile::rename(aside, target);
            // Earlier files are undone in reverse order: each installed copy is removed, and its
            // backup is renamed back when it had one.
            for (auto it = result.installed.crbegin(); it != result.installed.crend(); ++it) {
                QFile::remove(app.filePath(*it));
                if (setAside.contains(*it))
                    QFile::rename(QDir(backup).filePath(*it), app.filePath(*it));
            }
            QDir(staging).removeRecursively();
            QDir(backup).removeRecursively();
            return failed(QStringLiteral("cannot install ") + file);
        }
        if (movedAside)
            setAside.append(file);
        result.installed.append(file);
    }
    QDir(staging).removeRecursively();
    QDir(backup).removeRecursively();
    // Only the files below update are removed; its folders stay.
    for (const QString& file : files)
        QFile::remove(QDir(update).filePath(file));
    result.ok = true;
    return result;
}

QList<qint64> processesRunning(const QString& program)
{
    QList<qint64> found;
    // canonicalFilePath is empty when the program does not exist, and then no process can match.
    const QString wanted = QFileInfo(program).canonicalFilePath();
    if (wanted.isEmpty())
        return found;
    // Only numeric entries of /proc are process ids; the rest are skipped.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // The exe link of a process that cannot be read gives an empty target, which never equals
        // the non-empty wanted path.
        const QString exe = QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget();
        if (exe == wanted)
            found.append(pid);
    }
    return found;
}
