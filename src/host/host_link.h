#pragma once

#include "commands/command_dispatcher.h"

#include <QByteArray>
#include <QHash>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace host {

// The window process's line to the host: the page commands the window does not
// answer itself go to the host's command socket, and the host's answers and
// events come back. The host numbers a connection's requests in the order they
// arrive, so the link finds each answer's request by counting the same way.
class HostLink : public QObject {
    Q_OBJECT
public:
    explicit HostLink(QObject* parent = nullptr);
    ~HostLink() override;

    // Connects to the host's socket and learns which commands it answers; false when no host answers
    // there within the wait.
    bool connectTo(const QString& path, int waitMs = 10000);
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    // The commands the host answers, and that have no handler in dispatcher, are sent to the host from now on.
    void forwardToHost(CommandDispatcher& dispatcher);
    // Sends one request to the host; the answer goes to reply (nothing when the host ends first).
    void send(const QJsonObject& request, const Reply& reply = Reply());
    // Tells the host something without asking (no answer comes).
    void note(const QString& text);
    // Requests sent and not yet answered.
    int pendingCount() const { return m_pending.size(); }

signals:
    // One of the host's events, its arguments as the host raised them.
    void hostEvent(const QString& name, const QVariantList& args);
    // The host closed the connection (it ended, or dropped this client).
    void hostEnded();
    // The host said which commands it answers.
    void commandsTold();

private:
    void readLines();
    void handleLine(const QByteArray& line);

    QLocalSocket m_socket;
    QStringList m_hostCommands;
    bool m_toldCommands = false;
    QByteArray m_inbox;
    int m_sent = 0;
    QHash<int, Reply> m_pending;
};

} // namespace host
