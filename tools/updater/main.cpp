// Updater --Upgrade [--app-dir DIR] [--client NAME] [--wait-ms N] [--no-restart]:
// waits for the client to end, installs the files of DIR/update into DIR all
// or nothing, and starts the client again.
#include "update_install.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Updater"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption upgrade(QStringLiteral("Upgrade"), QStringLiteral("install the unpacked update"));
    const QCommandLineOption appDir(QStringLiteral("app-dir"),
        QStringLiteral("application folder (default: this program's folder)"), QStringLiteral("DIR"));
    const QCommandLineOption client(QStringLiteral("client"), QStringLiteral("client program name"),
        QStringLiteral("NAME"), QStringLiteral("tessavine"));
    const QCommandLineOption waitMs(QStringLiteral("wait-ms"), QStringLiteral("longest wait for the client to end"),
        QStringLiteral("N"), QStringLiteral("30000"));
    const QCommandLineOption noRestart(QStringLiteral("no-restart"), QStringLiteral("do not start the client again"));
    parser.addOptions({ upgrade, appDir, client, waitMs, noRestart });
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.process(app);
    if (!parser.isSet(upgrade)) {
        std::fprintf(stderr, "Updater: nothing to do without --Upgrade\n");
        return 2;
    }
    const QString folder
        = parser.isSet(appDir) ? QDir(parser.value(appDir)).absolutePath() : QCoreApplication::applicationDirPath();
    const QString program = QDir(folder).filePath(parser.value(client));

    // The client quits right after starting us; replacing its files under it would be harmless
    // on Linux, but restarting it while it still runs would meet its single-instance guard.
    QDeadlineTimer deadline(parser.value(waitMs).toInt());
    while (!processesRunning(program).isEmpty() && !deadline.hasExpired())
        QThread::msleep(100);

    const InstallResult result = installUpdate(folder);
    if (!result.ok)
        std::fprintf(stderr, "Updater: %s; the installed client is unchanged\n", qPrintable(result.error));
    else
        std::printf("Updater: installed %d files\n", int(result.installed.size()));

    // Under pkexec we run as root: the user's client is not ours to start.
    const bool elevated = geteuid() == 0 && qEnvironmentVariableIsSet("PKEXEC_UID");
    if (!parser.isSet(noRestart) && !elevated)
        QProcess::startDetached(program, {}, folder);
    return result.ok ? 0 : 1;
}
