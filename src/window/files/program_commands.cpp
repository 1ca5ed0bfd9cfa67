/*
 * Carries out the page commands that open a web address, start a program, unpack a package and run
 * the client update. Each command is routed by name through a CommandDispatcher and answered
 * through the reply callback, or, for the update, through hostEvent signals. Every path a page
 * gives is resolved below the application folder with files::resolveUnder or pathInside, so a
 * request naming a place outside it is refused before anything runs. The update runs in stages: a
 * package-managed install is refused at once; otherwise the package in the update folder is
 * extracted, progress "60" is raised, the updater is started elevated, and only a successful
 * launch emits updaterStarted.
 */
#include "window/files/program_commands.h"

#include "platform/notifier.h"
#include "platform/process_launcher.h"
#include "window/files/base_path.h"
#include "window/package/package_extractor.h"

#include <QDir>
#include <QUrl>

namespace {

// A path below base given either relative to it or as an absolute path inside it.
std::optional<QString> pathInside(const QString& base, const QString& path)
{
    // A relative path goes straight to resolveUnder, which decides whether it stays below base.
    if (!QDir::isAbsolutePath(path))
        return files::resolveUnder(base, path);
    // The trailing slash keeps a sibling folder from matching by prefix: with base "/opt/app", the
    // path "/opt/app2/x" does not start with "/opt/app/".
    const QString root = files::canonicalFolder(base) + QLatin1Char('/');
    const QString cleaned = QDir::cleanPath(path);
    if (!cleaned.startsWith(root))
        return std::nullopt;
    // The absolute path is turned back into one relative to base, for example "/opt/app/pkg/a.bin"
    // becomes "pkg/a.bin", so both forms pass through the same resolveUnder check.
    return files::resolveUnder(base, cleaned.mid(root.size()));
}

} // namespace

ProgramCommands::ProgramCommands(ProcessLauncher& launcher, QString appFolder, QString updater, QObject* parent)
    : QObject(parent)
    , m_launcher(launcher)
    , m_appFolder(std::move(appFolder))
    , m_updater(std::move(updater))
{
}

void ProgramCommands::registerWith(CommandDispatcher& dispatcher)
{
    // The quoted strings are the command names pages send; renaming a method leaves the protocol
    // unchanged, but changing a string does not.
    dispatcher.route(QStringLiteral("OpenUrl"), this, &ProgramCommands::OpenUrl);
    dispatcher.route(QStringLiteral("OpenEXE"), this, &ProgramCommands::OpenEXE);
    dispatcher.route(QStringLiteral("UnPackFile"), this, &ProgramCommands::UnPackFile);
    dispatcher.route(QStringLiteral("ExecuteUpdateClient"), this, &ProgramCommands::ExecuteUpdateClient);
    dispatcher.route(QStringLiteral("DownloadFile"), this, &ProgramCommands::DownloadFile);
}

QString ProgramCommands::updateFolder() const
{
    // Update packages must lie in the "update" subfolder of the application folder, and they are
    // also extracted into it.
    return QDir(m_appFolder).filePath(QStringLiteral("update"));
}

void ProgramCommands::OpenUrl(const QJsonObject& request, ReplyFn reply)
{
    // A request without Url gets no reply at all, while an invalid or disallowed one is answered
    // with failure.
    if (!request.contains(QLatin1String("Url")))
        return;
    // TolerantMode accepts common slips in the text, such as unescaped spaces, before validity is
    // checked.
    const QUrl url(commandArgument(request, QStringLiteral("Url")), QUrl::TolerantMode);
    // The scheme is lower-cased so "HTTPS:" passes the same check as "https:".
    const QString scheme = url.scheme().toLower();
    // A page may send the user to a web page or a mail form, never make the desktop run a file.
    if (!url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))) {
        reply(false, QStringLiteral("open failed"));
        return;
    }
    m_launcher.openUrl(url);
    reply(true, QStringLiteral("open successed"));
}

void ProgramCommands::OpenEXE(const QJsonObject& request, ReplyFn reply)
{
    // A request without EXEPath gets no reply.
    if (!request.contains(QLatin1String("EXEPath")))
        return;
    // The page names the program from the application folder with a leading "/".
    QString relative = commandArgument(request, QStringLiteral("EXEPath"));
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    // A path that resolveUnder rejects is answered with the plain failure text without calling the
    // launcher.
    const std::optional<QString> program = files::resolveUnder(m_appFolder, relative);
    if (!program) {
        reply(false, QStringLiteral("OpenEXE Faile"));
        return;
    }
    // The program's own path is the single argument. Starting and Running are answered as success;
    // Ended and FailedToStart are answered as failure, with the latter adding "File not find".
    switch (m_launcher.start(*program, QStringList { *program })) {
    case ProcessLauncher::Launch::FailedToStart:
        reply(false, QStringLiteral("OpenEXE Faile,File not find"));
        break;
    case ProcessLauncher::Launch::Ended:
        reply(false, QStringLiteral("OpenEXE Faile"));
        break;
    case ProcessLauncher::Launch::Starting:
        reply(true, QStringLiteral("OpenEXE success,Exe Staring"));
        break;
    case ProcessLauncher::Launch::Running:
        reply(true, QStringLiteral("OpenEXE success,Exe Runing"));
        break;
    }
}

bool ProgramCommands::UnPack(const QString& fileName, const QString& unPath)
{
    // The package may be named relative to the application folder or absolutely inside it, but the
    // target must be relative to it. If either fails to resolve, false is returned before
    // extraction starts.
    const std::optional<QString> source = pathInside(m_appFolder, fileName);
    const std::optional<QString> target = files::resolveUnder(m_appFolder, unPath);
    if (!source || !target)
        return false;
    package::ExtractOptions options;
    // Page-requested packages use the Page variant, while ExecuteUpdateClient uses the Update
    // variant.
    options.variant = package::Variant::Page;
    options.source = *source;
    options.targetBase = *target;
    const package::ExtractResult result = package::extract(options);
    if (!result.ok)
        qDebug("package not unpacked: %s", qPrintable(result.error));
    return result.ok;
}

void ProgramCommands::UnPackFile(const QJsonObject& request, ReplyFn reply)
{
    // Unlike OpenUrl and OpenEXE, missing arguments are not checked here: UnPack's path resolution
    // decides, and a reply is sent either way.
    if (UnPack(
            commandArgument(request, QStringLiteral("FileName")), commandArgument(request, QStringLiteral("UnPath"))))
        reply(true, QStringLiteral("success!"));
    else
        reply(false, QStringLiteral("failed!"));
}

void ProgramCommands::setPackageManaged(Notifier* notifier)
{
    // notifier may be null, in which case the refusal is only logged and signalled to the page.
    m_packageManaged = true;
    m_notifier = notifier;
}

// Progress reaches the page as RefreshUpdateState host events; the reply callback is never called.
void ProgramCommands::ExecuteUpdateClient(const QJsonObject& request, ReplyFn)
{
    const QString progress = QStringLiteral("RefreshUpdateState");
    if (m_packageManaged) {
        qDebug("client update refused: the client was installed by the package manager");
        if (m_notifier)
            m_notifier->showMessage(QStringLiteral("Tessavine"),
                QStringLiteral("Tessavine was installed with the system's package manager: update it there "
                               "(for example with 'apt upgrade')."));
        // "-1" tells the page the update failed or was refused.
        emit hostEvent(progress, QVariantList { QStringLiteral("-1") });
        return;
    }
    // The package path must lie inside the update folder, not merely inside the application
    // folder.
    const std::optional<QString> source
        = pathInside(updateFolder(), commandArgument(request, QStringLiteral("FilePath")));
    bool unpacked = false;
    if (source) {
        package::ExtractOptions options;
        options.variant = package::Variant::Update;
        options.source = *source;
        options.targetBase = updateFolder();
        const package::ExtractResult result = package::extract(options);
        unpacked = result.ok;
        if (!unpacked)
            qDebug("update package not unpacked: %s", qPrintable(result.error));
    }
    if (!unpacked) {
        emit hostEvent(progress, QVariantList { QStringLiteral("-1") });
        return;
    }
    // "60" reports that the package is unpacked and the updater is about to be launched.
    emit hostEvent(progress, QVariantList { QStringLiteral("60") });
    // Quitting without an updater would leave the user with an unpacked update and no client.
    const QString updater = QDir(m_appFolder).filePath(m_updater);
    // The updater's file name is taken relative to the application folder. It is started elevated
    // with "--Upgrade" and with the application folder as its working directory.
    if (!m_launcher.startElevated(updater, QStringList { QStringLiteral("--Upgrade") }, m_appFolder)) {
        qDebug("updater not started: %s", qPrintable(updater));
        emit hostEvent(progress, QVariantList { QStringLiteral("-1") });
        return;
    }
    // Only here may the client quit; every failure path above keeps it running with "-1" raised.
    emit updaterStarted();
}

void ProgramCommands::DownloadFile(const QJsonObject&, ReplyFn) { }
