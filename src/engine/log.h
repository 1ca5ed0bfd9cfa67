#pragma once

#include <QFile>
#include <QString>

namespace engine {

// The engine's log file ("app.log"): operational lines at information level,
// each with its source file and line. Without a path, lines go nowhere.
class Log {
public:
    Log() = default;
    explicit Log(const QString& path) { setPath(path); }

    void setPath(const QString& path);
    QString path() const { return m_file.fileName(); }
    void info(const char* file, int line, const QString& text);

private:
    QFile m_file;
};

} // namespace engine

#define TESSAVINE_LOG_INFO(log, text) (log).info(__FILE__, __LINE__, (text))
