/*
 * Accepts local connections from the user's own processes, gathers each client's bytes into an
 * inbox, cuts that into lines and turns each line into a note (noteReceived) or a numbered request
 * handed to the CommandDispatcher. A request's answer comes back through a Reply whose sink moves
 * to the server's thread and writes a reply line carrying the request's number. broadcast writes
 * one event line to every client. Clients are raw pointers owned through m_clients, and only drop
 * and the destructor delete them, so any code that calls handleLine or send checks afterwards
 * whether its client is still listed.
 */
#include "host/host_server.h"

#include "commands/command_dispatcher.h"
#include "host/line_protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>

#include <sys/socket.h>
#include <unistd.h>

namespace host {

// Per-connection state. The QPointer reads null once the socket is deleted. The inbox holds bytes
// past the last full line. requests counts the lines numbered so far and gives each reply its
// "request" value.
struct HostServer::Client {
    QPointer<QLocalSocket> socket;
    QByteArray inbox;
    int requests = 0;
};

namespace {

// The user id of the process at the other end of a local socket; -1 when it cannot be told.
long peerUser(QLocalSocket* socket)
{
    // SO_PEERCRED reports the credentials of the process at the other end. A failed getsockopt
    // gives -1, so that peer's user is taken as unknown.
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return long(credentials.uid);
}

} // namespace

HostServer::HostServer(CommandDispatcher& dispatcher, HostServerLimits limits, QObject* parent)
    : QObject(parent)
    , m_dispatcher(dispatcher)
    , m_limits(limits)
{
    // A single newConnection may stand for several queued sockets; acceptClients drains all of
    // them.
    connect(&m_server, &QLocalServer::newConnection, this, &HostServer::acceptClients);
}

HostServer::~HostServer()
{
    // Copying and clearing the list first means that if abort raises disconnected, the handler's
    // clientOf finds nothing, so drop cannot delete a client a second time.
    const QList<Client*> clients = m_clients;
    m_clients.clear();
    for (Client* client : clients) {
        if (client->socket)
            client->socket->abort();
        delete client;
    }
    m_server.close();
}

QString HostServer::socketPath(const QString& folder)
{
    // For example, folder F gives F/host.
    return folder + QStringLiteral("/host");
}

bool HostServer::listen(const QString& path, QString* error)
{
    // Both making the folder and restricting it to owner read, write and search must succeed, or
    // the server refuses to listen.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1 private to its user").arg(folder);
        return false;
    }
    // Another host may be serving there: never take its socket away.
    {
        // A live host accepts the probe within 500 ms. A socket file left by a dead host refuses
        // the probe, and the code goes on to replace it.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            if (error)
                *error = QStringLiteral("another host already listens at %1").arg(path);
            return false;
        }
    }
    // Removes the stale socket file; listen would fail on it otherwise.
    QLocalServer::removeServer(path);
    // UserAccessOption limits the socket file to its user, in addition to the private folder and
    // the peer check.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        if (error)
            *error = QStringLiteral("cannot listen at %1: %2").arg(path, m_server.errorString());
        return false;
    }
    return true;
}

// A linear search, with the client count kept at or under maxClients.
HostServer::Client* HostServer::clientOf(QLocalSocket* socket) const
{
    for (Client* client : m_clients) {
        if (client->socket == socket)
            return client;
    }
    return nullptr;
}

void HostServer::acceptClients()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Refused when the list is full or when the peer's user differs from this process's
        // effective user. A peer whose user cannot be told (-1) is refused with them.
        if (m_clients.size() >= m_limits.maxClients || peerUser(socket) != long(geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* client = new Client { socket, {}, 0 };
        m_clients.append(client);
        // The lambdas capture the socket, not the Client, and look the Client up each time. A
        // signal that arrives after drop finds nothing instead of a deleted Client.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (Client* c = clientOf(socket))
                readClient(c);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (Client* c = clientOf(socket))
                drop(c, QString());
        });
        emit clientsChanged(m_clients.size());
        // First, the commands this host answers: a window forwards those and no others.
        QJsonArray answered;
        for (const QString& name : CommandDispatcher::commandNames()) {
            if (m_dispatcher.hasHandler(name))
                answered.append(name);
        }
        // Sent before any reply, so this is the first line a client reads. Its args array holds
        // the name list as its single element.
        send(client, lines::eventLine(QStringLiteral("HostCommands"), QJsonArray { answered }));
        // Lines that came with the connection.
        if (socket->bytesAvailable() > 0)
            readClient(client);
    }
}

// Each complete line, stripped of '\n' and any trailing '\r', is handled unless it is blank. For
// example, the inbox "a\r\nb" handles "a" and keeps "b" for later.
void HostServer::readClient(Client* client)
{
    QLocalSocket* socket = client->socket;
    if (!socket)
        return;
    client->inbox += socket->readAll();
    int start = 0;
    while (true) {
        const int end = client->inbox.indexOf('\n', start);
        if (end < 0)
            break;
        QByteArray line = client->inbox.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            handleLine(client, line);
        // handleLine can drop the client, for example when send finds its backlog too large. The
        // client is deleted at that point and must not be touched again.
        if (!m_clients.contains(client))
            return;
    }
    // Only the unfinished tail is measured, so many short lines never trip maxLineBytes; a tail
    // longer than the limit drops the client.
    client->inbox.remove(0, start);
    if (client->inbox.size() > m_limits.maxLineBytes)
        drop(client, QStringLiteral("a request line longer than %1 bytes").arg(m_limits.maxLineBytes));
}

void HostServer::handleLine(Client* client, const QByteArray& line)
{
    // Notes are checked first and take no number.
    if (const std::optional<QString> note = lines::parseNote(line)) {
        emit noteReceived(*note);
        return;
    }
    // Every other line, malformed or not, takes the next number from 1. Example: a note, then a
    // bad line, then a good request gives 1 to the bad line and 2 to the good one, so a client
    // counting its own non-note lines matches each answer.
    const int number = ++client->requests;
    const std::optional<lines::Request> request = lines::parseRequest(line);
    if (!request) {
        send(client, lines::replyLine(number, false, 0,
                         QStringLiteral("not a request: a JSON object with a \"FuncName\" text is expected")));
        return;
    }
    // A command name the dispatcher knows but has no handler for here gets a different failure
    // text from a name that is not known at all.
    if (!m_dispatcher.hasHandler(request->funcName)) {
        const bool known = CommandDispatcher::commandNames().contains(request->funcName);
        send(client, lines::replyLine(number, false, 0,
                         known ? QStringLiteral("%1 is not answered by the host").arg(request->funcName)
                               : QStringLiteral("unknown command: %1").arg(request->funcName)));
        return;
    }
    // Answers may come from a worker thread, and after the client left.
    QPointer<QLocalSocket> socket = client->socket;
    const Reply reply = Reply::toSink([this, socket, number](bool ok, const QString& text) {
        QMetaObject::invokeMethod(this, [this, socket, number, ok, text] {
            if (!socket)
                return;
            if (Client* c = clientOf(socket))
                send(c, lines::replyLine(number, ok, 0, text));
        });
    });
    m_dispatcher.dispatch(request->funcName, request->object, reply);
}

void HostServer::broadcast(const QString& name, const QVariantList& args)
{
    if (m_clients.isEmpty())
        return;
    // The line is encoded once. The list is copied because send may drop clients, and dropping
    // removes them from m_clients.
    const QByteArray line = lines::eventLine(name, lines::eventArguments(args));
    const QList<Client*> clients = m_clients;
    for (Client* client : clients)
        send(client, line);
}

void HostServer::send(Client* client, const QByteArray& line)
{
    QLocalSocket* socket = client->socket;
    if (!socket)
        return;
    // The backlog is checked before writing, so a single line can push it past maxUnsentBytes by
    // up to its own size; the client is dropped on the next send.
    if (socket->bytesToWrite() > m_limits.maxUnsentBytes) {
        drop(client, QStringLiteral("it does not read what it is sent"));
        return;
    }
    socket->write(line + '\n');
}

void HostServer::drop(Client* client, const QString& why)
{
    // removeOne returns false for a client that was already dropped, so a second call does
    // nothing.
    if (!m_clients.removeOne(client))
        return;
    if (!why.isEmpty())
        qWarning("host socket: a client was dropped: %s", qPrintable(why));
    if (QLocalSocket* socket = client->socket) {
        // Cutting this object's connections first keeps abort's disconnected signal from
        // re-entering drop. deleteLater is used because drop may be running inside one of the
        // socket's own signals.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    delete client;
    emit clientsChanged(m_clients.size());
}

} // namespace host
