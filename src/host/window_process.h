#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace engine {
class Log;
}

// The window process, seen from the host: started when the window must show, let
// end on its own once it has been hidden a while, started again at the next show.
// A window that crashes or is killed takes nothing of the host with it.
class WindowProcess : public QObject {
    Q_OBJECT
public:
    // program with arguments; raise asks a running window to come to the front. log may be null.
    WindowProcess(QString program, QStringList arguments, std::function<void()> raise, engine::Log* log,
        QObject* parent = nullptr);
    ~WindowProcess() override;

    // Starts the window, or raises the one that runs.
    void show();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }

signals:
    // The window process ended (exit code, or -1 when it crashed or was killed).
    void ended(int exitCode);

private:
    QString m_program;
    QStringList m_arguments;
    std::function<void()> m_raise;
    engine::Log* m_log;
    QProcess m_process;
};
