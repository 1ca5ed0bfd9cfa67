/*
 * Drives a Conversation over the host's local socket. run takes each step's request, writes it as
 * a line, waits for the reply carrying that request's number, and hands the reply back until a
 * step carries an outcome. startHost launches the host detached and polls connectTo until its
 * socket accepts.
 */
#include "host_connection.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

namespace ctl {

bool HostConnection::connectTo(const QString& socketPath)
{
    // Drops any earlier connection attempt so each retry starts from an unconnected socket.
    m_socket.abort();
    m_socket.connectToServer(socketPath);
    return m_socket.waitForConnected(2000);
}

bool HostConnection::startHost(const QString& program, const QString& socketPath, int timeoutMs, QString* error)
{
    QProcess host;
    host.setProgram(program);
    host.setArguments({ QStringLiteral("-autostart") });
    // The host outlives this run: it must not hold the pipes of whoever reads ours.
    host.setStandardInputFile(QProcess::nullDevice());
    host.setStandardOutputFile(QProcess::nullDevice());
    host.setStandardErrorFile(QProcess::nullDevice());
    if (!host.startDetached()) {
        *error = QStringLiteral("tessavine could not be started (%1)").arg(program);
        return false;
    }
    // 100 ms pauses between attempts, each of which can itself wait up to two seconds, so the
    // deadline is checked only between attempts and can be overrun.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (connectTo(socketPath))
            return true;
        // Nothing to wait on before the host's socket exists.
        QThread::msleep(100);
    }
    *error
        = QStringLiteral("tessavine was started but did not open its socket within %1 seconds").arg(timeoutMs / 1000.0);
    return false;
}

HostLine HostConnection::waitForReply(int number, int timeoutMs, QString* error)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (m_socket.canReadLine()) {
            QByteArray line = m_socket.readLine();
            // canReadLine guarantees a whole line, so the last byte is its "\n".
            line.chop(1);
            const HostLine read = readHostLine(line);
            // Events and replies to earlier requests are not what this run waits for.
            if (read.kind == HostLine::Kind::Reply && read.request == number)
                return read;
        }
        // Checked only after draining buffered lines, so a reply that arrived just before the host
        // closed is still read.
        if (m_socket.state() != QLocalSocket::ConnectedState) {
            *error = QStringLiteral("tessavine closed the connection before it answered");
            return {};
        }
        // At least 1 ms is passed, because a wait of 0 would return at once without waiting.
        if (deadline.hasExpired() || !m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_socket.state() != QLocalSocket::ConnectedState)
                continue; // read what came before the end, then say it ended
            *error = QStringLiteral("tessavine did not answer within %1 seconds").arg(timeoutMs / 1000.0);
            // The default HostLine is Other; callers go by the error text, not the line.
            return {};
        }
    }
}

Outcome HostConnection::run(Conversation& conversation, int timeoutMs)
{
    // Requests are counted from 1 on this connection, matching the numbers the host puts in its
    // replies.
    int number = 0;
    Step step = conversation.begin();
    while (!step.outcome) {
        m_socket.write(requestLine(step.request));
        m_socket.flush();
        QString error;
        const HostLine reply = waitForReply(++number, timeoutMs, &error);
        // A lost or silent host ends the run with exit code 1 and the message on standard error.
        if (!error.isEmpty())
            return { 1, {}, error + QLatin1Char('\n') };
        step = conversation.answer(reply);
    }
    return *step.outcome;
}

} // namespace ctl
