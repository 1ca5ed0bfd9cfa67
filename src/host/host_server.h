#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

class CommandDispatcher;
class QLocalSocket;

namespace host {

struct HostServerLimits {
    int maxClients = 16; // beyond this a new connection is refused
    int maxLineBytes = 4 * 1024 * 1024; // a longer request line drops its connection
    qint64 maxUnsentBytes = 16 * 1024 * 1024; // a client that does not read what it is sent is dropped
};

// The running host's command socket: tools and the window process send it the
// requests a page sends, one per line, and get the console's answer and event
// lines back. The first line a client gets is the event "HostCommands" with the
// list of the commands this host answers. A line {"Note":TEXT} is not a request:
// it is neither counted nor answered. Only the user's own processes can connect: the socket sits in a
// folder only its user can enter, and each peer's user id is checked.
class HostServer : public QObject {
    Q_OBJECT
public:
    explicit HostServer(CommandDispatcher& dispatcher, HostServerLimits limits = {}, QObject* parent = nullptr);
    ~HostServer() override;

    // Listens at path (its folder is made owner-only); a socket left by a host that died is replaced,
    // one a running host answers on is not. False with a sentence in error when it cannot listen.
    bool listen(const QString& path, QString* error);
    QString path() const { return m_server.fullServerName(); }
    int clientCount() const { return m_clients.size(); }

    // The socket beside the instance channel's in folder.
    static QString socketPath(const QString& folder);

public slots:
    // A host event for every connected client.
    void broadcast(const QString& name, const QVariantList& args);

signals:
    void clientsChanged(int count);
    // A client's note {"Note":TEXT}: no request, no answer (the window tells the host what happened to it).
    void noteReceived(const QString& text);

private:
    struct Client;
    void acceptClients();
    void readClient(Client* client);
    void handleLine(Client* client, const QByteArray& line);
    void send(Client* client, const QByteArray& line);
    void drop(Client* client, const QString& why);
    Client* clientOf(QLocalSocket* socket) const;

    CommandDispatcher& m_dispatcher;
    HostServerLimits m_limits;
    QLocalServer m_server;
    QList<Client*> m_clients;
};

} // namespace host
