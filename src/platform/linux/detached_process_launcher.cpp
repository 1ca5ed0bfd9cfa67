#include "platform/linux/detached_process_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

ProcessLauncher::Launch DetachedProcessLauncher::start(const QString& program, const QStringList& arguments)
{
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return Launch::FailedToStart;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // A detached child is running once the call returns: exec has succeeded.
    return process.startDetached() ? Launch::Running : Launch::FailedToStart;
}

bool DetachedProcessLauncher::startElevated(
    const QString& program, const QStringList& arguments, const QString& folderToChange)
{
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QProcess process;
    // Asking for a password the user does not need would only invite a refusal.
    if (QFileInfo(folderToChange).isWritable()) {
        process.setProgram(program);
        process.setArguments(arguments);
        return process.startDetached();
    }
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty())
        return false;
    process.setProgram(pkexec);
    process.setArguments(QStringList { info.absoluteFilePath() } + arguments);
    return process.startDetached();
}

bool DetachedProcessLauncher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
