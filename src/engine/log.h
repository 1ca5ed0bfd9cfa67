#pragma once

#include <QFile>
#include <QRecursiveMutex>
#include <QString>

namespace engine {

// The engine's log file ("app.log"): operational lines at information level,
// each with its source file and line; warnings of every part of the client (see
// forwardWarningsTo) at warning level. Without a path, lines go nowhere. Lines may
// come from any thread; each is written whole.
class Log {
public:
    Log() = default;
    explicit Log(const QString& path) { setPath(path); }

    void setPath(const QString& path);
    QString path() const { return m_file.fileName(); }
    void info(const char* file, int line, const QString& text);
    void warning(const char* file, int line, const QString& text);

private:
    void write(const char* level, const char* file, int line, const QString& text);

    QRecursiveMutex m_mutex; // a warning about writing the log comes back here
    QFile m_file;
};

// From now on, Qt's warnings and errors (qWarning, qCritical) of any thread also go to log, beside where they
// went before (standard error): a client started from the menu has no terminal. Null stops it.
void forwardWarningsTo(Log* log);

} // namespace engine

#define TESSAVINE_LOG_INFO(log, text) (log).info(__FILE__, __LINE__, (text))
