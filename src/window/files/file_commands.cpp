#include "window/files/file_commands.h"

#include "platform/mouse_hook.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>
#include <pthread.h>
#include <time.h>

namespace {

QString readFailed()
{
    return QStringLiteral("queryProfile load xml file failed!");
}

// The processor time one selection has used on its worker thread, read from the GUI thread.
class SelectionClock {
public:
    // On the worker, as the selection starts and as it ends.
    void start()
    {
        pthread_getcpuclockid(pthread_self(), &m_clock);
        m_startNs.store(now(m_clock), std::memory_order_relaxed);
        m_state.store(Running, std::memory_order_release);
    }
    void stop() { m_state.store(Done, std::memory_order_release); }

    // 0 until the selection runs, and once it is done (its answer is on its way).
    qint64 usedMs() const
    {
        if (m_state.load(std::memory_order_acquire) != Running)
            return 0;
        const qint64 used = now(m_clock) - m_startNs.load(std::memory_order_relaxed);
        return used > 0 ? used / 1000000 : 0;
    }

private:
    enum State { Waiting, Running, Done };
    static qint64 now(clockid_t clock)
    {
        timespec time {};
        if (clock_gettime(clock, &time) != 0)
            return 0;
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    }

    clockid_t m_clock {};
    std::atomic<qint64> m_startNs { 0 };
    std::atomic<int> m_state { Waiting };
};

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
    // Whichever comes first, the selection or the end of its budget, answers the page. The budget is the
    // processor time the selection has used, not the time since it was asked for: on a busy machine a selection
    // may wait for its thread, or share a core, without being the one that takes too long.
    auto answer = std::make_shared<ReplyFn>(std::move(reply));
    auto respond = [answer](bool success, const QString& result) {
        if (!*answer)
            return;
        const ReplyFn once = std::move(*answer);
        *answer = nullptr;
        once(success, result);
    };
    auto clock = std::make_shared<SelectionClock>();
    using Watcher = QFutureWatcher<std::optional<QString>>;
    auto* watcher = new Watcher(this);
    auto* budget = new QTimer(watcher);
    connect(watcher, &Watcher::finished, this, [watcher, respond] {
        const std::optional<QString> result = watcher->result();
        watcher->deleteLater();
        respond(result.has_value(), result.value_or(readFailed()));
    });
    const int budgetMs = m_budgetMs;
    budget->setInterval(qBound(10, budgetMs / 10, 100));
    connect(budget, &QTimer::timeout, watcher, [clock, budget, budgetMs, respond] {
        if (clock->usedMs() >= budgetMs) {
            budget->stop();
            respond(false, readFailed());
        }
    });
    budget->start();
    watcher->setFuture(QtConcurrent::run(m_pool.get(),
        [clock, text = *text, xpath = commandArgument(request, QStringLiteral("Xpath")), limits = m_limits] {
            clock->start();
            std::optional<QString> result = files::printSelection(text, xpath, limits);
            clock->stop();
            return result;
        }));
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
