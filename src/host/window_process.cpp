/*
 * Owns a QProcess for the window program. show starts the program when it is not running and
 * otherwise calls raise. On finish, the exit is logged and ended is emitted with the exit code, or
 * -1 for a crash. The destructor waits for a window still running, then terminates it, then kills
 * it.
 */
#include "host/window_process.h"

#include "engine/log.h"

WindowProcess::WindowProcess(
    QString program, QStringList arguments, std::function<void()> raise, engine::Log* log, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_raise(std::move(raise))
    , m_log(log)
{
    // The window writes its own lines into the one log; what it prints goes where the host's output goes.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        [this](int code, QProcess::ExitStatus status) {
            // A crash or kill reports CrashExit, so its code is replaced by -1.
            const int exitCode = status == QProcess::NormalExit ? code : -1;
            if (m_log)
                TESSAVINE_LOG_INFO(*m_log,
                    exitCode < 0 ? QStringLiteral("window: the window process crashed or was killed; the next show "
                                                  "starts a new one")
                                 : QStringLiteral("window: the window process ended (exit code %1)").arg(exitCode));
            emit ended(exitCode);
        });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is logged here. A crash is already reported through finished.
        if (error == QProcess::FailedToStart && m_log)
            TESSAVINE_LOG_INFO(*m_log,
                QStringLiteral("window: cannot start %1: %2").arg(m_program, m_process.errorString()));
    });
}

WindowProcess::~WindowProcess()
{
    // The window ends with the host: it sees the host's socket close; this is for one that does not.
    if (m_process.state() != QProcess::NotRunning) {
        // Disconnecting first keeps a finish during the waits below from emitting ended out of an
        // object being destroyed.
        m_process.disconnect(this);
        // Up to 3 s for the window to end on its own, 3 s more after terminate, then kill. The
        // destructor can block for up to 6 s.
        if (!m_process.waitForFinished(3000)) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
        }
    }
}

void WindowProcess::show()
{
    // A process still in the Starting state counts as running, so a second show during start-up
    // calls raise rather than starting another process.
    if (m_process.state() == QProcess::NotRunning) {
        if (m_log)
            TESSAVINE_LOG_INFO(*m_log, QStringLiteral("window: starting the window process"));
        m_process.start(m_program, m_arguments);
        return;
    }
    if (m_raise)
        m_raise();
}
