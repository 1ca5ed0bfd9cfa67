/*
 * Writes timestamped lines to a file under a recursive lock. It can route Qt's warning, critical
 * and fatal messages into a chosen log while still passing every message on to the handler
 * installed before.
 */
#include "engine/log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>

#include <atomic>

namespace engine {

void Log::setPath(const QString& path)
{
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(path);
    // An empty path, or a file that fails to open, leaves the log closed, and write then drops
    // every line.
    if (!path.isEmpty())
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void Log::info(const char* file, int line, const QString& text)
{
    write("INFO", file, line, text);
}

void Log::warning(const char* file, int line, const QString& text)
{
    write("WARNING", file, line, text);
}

void Log::write(const char* level, const char* file, int line, const QString& text)
{
    // Recursive: a Qt warning raised while writing comes back through forwardWarning into this
    // method on the same thread.
    QMutexLocker lock(&m_mutex);
    if (!m_file.isOpen())
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("MMdd/HHmmss.zzz"));
    const QString source = QFileInfo(QString::fromUtf8(file ? file : "")).fileName();
    // A line looks like [stamp:WARNING:log.cpp(42)] text, with only the file's base name; a null
    // file gives an empty name.
    const QString entry = QStringLiteral("[") + stamp + QLatin1Char(':') + QLatin1String(level) + QLatin1Char(':')
        + source + QLatin1Char('(') + QString::number(line) + QStringLiteral(")] ") + text + QLatin1Char('\n');
    m_file.write(entry.toUtf8());
    m_file.flush();
}

namespace {

std::atomic<Log*> g_warningLog { nullptr };
QtMessageHandler g_previousHandler = nullptr;

void forwardWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        if (Log* log = g_warningLog.load())
            log->warning(context.file, context.line, message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

void forwardWarningsTo(Log* log)
{
    g_warningLog.store(log);
    // The handler is installed once, on the first call; later calls only change the target log,
    // and null makes forwarding skip the log.
    static const bool installed = [] {
        g_previousHandler = qInstallMessageHandler(forwardWarning);
        return true;
    }();
    (void)installed;
}

} // namespace engine
