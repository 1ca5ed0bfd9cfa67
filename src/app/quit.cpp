/*
 * Keeps two process-wide flags in file-local globals, one guarding the single quit request and one
 * recording whether the temporary folder goes at exit, and deletes folder trees.
 */
#include "app/quit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
bool g_quitRequested = false;
bool g_removeTempOnExit = false;
} // namespace

void requestQuit(int exitCode)
{
    if (g_quitRequested)
        return;
    g_quitRequested = true;
    if (QCoreApplication::instance())
        QCoreApplication::exit(exitCode);
}

bool quitRequested()
{
    return g_quitRequested;
}

void setRemoveTempOnExit(bool remove)
{
    g_removeTempOnExit = remove;
}

bool removeTempOnExit()
{
    return g_removeTempOnExit;
}

bool removeDirRecursively(const QString& path)
{
    if (path.isEmpty())
        return false;
    QDir dir(path);
    if (!dir.exists())
        return true;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Links to folders are removed as links, never followed, so deletion stays inside the
        // tree. A child's failure is not checked here; it shows up as the final rmdir failing.
        if (entry.isDir() && !entry.isSymLink())
            removeDirRecursively(entry.absoluteFilePath());
        else
            dir.remove(entry.fileName());
    }
    // Only the folder itself: its parents are not ours, even when they end up empty.
    return QDir().rmdir(dir.absolutePath());
}
