#include "window/files/file_commands.h"

#include "platform/mouse_hook.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QString readFailed()
{
    return QStringLiteral("queryProfile load xml file failed!");
}

} // namespace

FileCommands::FileCommands(const Options& options, MouseHook& mouseHook, QObject* parent)
    : QObject(parent)
    , m_files(options.readFolder, options.writeFolder)
    , m_mouseHook(mouseHook)
    , m_budgetMs(options.xpathBudgetMs)
    , m_limits(options.xpathLimits)
    , m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(2);
}

FileCommands::~FileCommands()
{
    // A selection cannot be interrupted; rather than wait for it, its pool is left to end with the process.
    if (!m_pool->waitForDone(0))
        (void)m_pool.release();
}

void FileCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("ReadFileToStr"), this, &FileCommands::ReadFileToStr);
    dispatcher.route(QStringLiteral("ModifyFileFromStr"), this, &FileCommands::ModifyFileFromStr);
    dispatcher.route(QStringLiteral("savexml"), this, &FileCommands::savexml);
    dispatcher.route(QStringLiteral("mouseTracks"), this, &FileCommands::mouseTracks);
    dispatcher.route(QStringLiteral("modifyMouseAccel"), this, &FileCommands::modifyMouseAccel);
}

void FileCommands::ReadFileToStr(const QJsonObject& request, ReplyFn reply)
{
    if (!request.contains(QLatin1String("FilePath")))
        return;
    const std::optional<QByteArray> text = m_files.read(commandArgument(request, QStringLiteral("FilePath")));
    if (!text) {
        reply(false, readFailed());
        return;
    }
    // Whichever comes first, the selection or the end of its budget, answers the page.
    auto answer = std::make_shared<ReplyFn>(std::move(reply));
    auto respond = [answer](bool success, const QString& result) {
        if (!*answer)
            return;
        const ReplyFn once = std::move(*answer);
        *answer = nullptr;
        once(success, result);
    };
    using Watcher = QFutureWatcher<std::optional<QString>>;
    auto* watcher = new Watcher(this);
    connect(watcher, &Watcher::finished, this, [watcher, respond] {
        const std::optional<QString> result = watcher->result();
        watcher->deleteLater();
        respond(result.has_value(), result.value_or(readFailed()));
    });
    QTimer::singleShot(m_budgetMs, watcher, [respond] { respond(false, readFailed()); });
    watcher->setFuture(QtConcurrent::run(
        m_pool.get(), &files::printSelection, *text, commandArgument(request, QStringLiteral("Xpath")), m_limits));
}

void FileCommands::ModifyFileFromStr(const QJsonObject& request, ReplyFn reply)
{
    if (!m_files.modify(commandArgument(request, QStringLiteral("FilePath")),
            commandArgument(request, QStringLiteral("ContentStr")))) {
        reply(false, QStringLiteral("ModifyFileFromStr failed"));
        return;
    }
    reply(true, QStringLiteral("ModifyFileFromStr success"));
}

void FileCommands::savexml(const QJsonObject&, ReplyFn reply)
{
    if (writeModifiedFiles())
        reply(true, QStringLiteral("save xml success"));
}

bool FileCommands::writeModifiedFiles()
{
    return m_files.writeModifiedFiles();
}

void FileCommands::mouseTracks(const QJsonObject& request, ReplyFn reply)
{
    if (!request.contains(QLatin1String("status")))
        return;
    const QString status = commandArgument(request, QStringLiteral("status"));
    if (status == QStringLiteral("开始")) {
        m_mouseHook.startTrack();
        reply(true, QStringLiteral("mouseTracks success"));
    } else if (status == QStringLiteral("停止")) {
        reply(true, m_mouseHook.stopTrack());
    }
}

void FileCommands::modifyMouseAccel(const QJsonObject&, ReplyFn)
{
    m_mouseHook.startTrack();
}
