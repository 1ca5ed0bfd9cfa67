/*
 * Every member reads or changes shared state under m_mutex. m_changed waits on that same QMutex,
 * so threads blocked in waitForReplay or waitUntil wake on startReplay or wake(). The clock
 * restarts when the file opens and again when the replay starts.
 */
#include "macros/lab/input_lab_log.h"

#include "window/files/file_open.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

bool InputLabLog::open(const QString& path, QString* error, std::optional<std::pair<dev_t, ino_t>> notThis)
{
    QMutexLocker lock(&m_mutex);
    files::Fd fd = files::openRegularForWriting(path, true, error, notThis);
    if (!fd.valid())
        return false;
    // The descriptor is handed to QFile, which closes it itself; it is closed here only when QFile
    // refuses it.
    const int handle = fd.release();
    if (!m_file.open(handle, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        *error = path + QStringLiteral(": ") + m_file.errorString();
        return false;
    }
    m_start = Clock::now();
    return true;
}

void InputLabLog::startReplay()
{
    {
        QMutexLocker lock(&m_mutex);
        m_start = Clock::now();
        m_replayStarted = true;
    }
    m_changed.notify_all();
}

double InputLabLog::elapsedMs() const
{
    QMutexLocker lock(&m_mutex);
    return std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
}

bool InputLabLog::waitForReplay(const std::atomic<bool>& cancel)
{
    QMutexLocker lock(&m_mutex);
    while (!m_replayStarted && !cancel)
        m_changed.wait(m_mutex);
    return !cancel;
}

bool InputLabLog::waitUntil(double atMs, const std::atomic<bool>& cancel)
{
    QMutexLocker lock(&m_mutex);
    const auto deadline
        = m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(atMs));
    while (!cancel) {
        // A notification before the deadline just re-checks cancel and waits again for the same
        // deadline; for example, atMs 1500 waits until 1.5 s after m_start.
        if (m_changed.wait_until(m_mutex, deadline) == std::cv_status::timeout)
            return !cancel;
    }
    return false;
}

void InputLabLog::wake()
{
    QMutexLocker lock(&m_mutex);
    m_changed.notify_all();
}

void InputLabLog::write(const char* what, const QJsonValue& value)
{
    // Read before locking, because elapsedMs takes the same non-recursive mutex.
    const double at = elapsedMs();
    // Keys in a fixed order: "at" first, then the effect.
    QByteArray line = QByteArrayLiteral("{\"at\":") + QByteArray::number(at, 'f', 3) + QByteArrayLiteral(",\"") + what
        + QByteArrayLiteral("\":");
    // A bare value cannot be a document, so it is wrapped in an array and the brackets are cut
    // off: "x" becomes ["x"], then "x".
    QJsonDocument holder(QJsonArray { value });
    QByteArray inner = holder.toJson(QJsonDocument::Compact);
    line += inner.mid(1, inner.size() - 2) + QByteArrayLiteral("}\n");
    QMutexLocker lock(&m_mutex);
    if (m_file.isOpen()) {
        m_file.write(line);
        m_file.flush();
    }
}
