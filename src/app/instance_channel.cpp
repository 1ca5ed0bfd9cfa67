/*
 * Keeps one running instance per user through a local socket in a per-user folder. start connects
 * to it: a successful connect means another instance runs, so this start sends "CMD:show;", waits
 * for "RES:<pid>;", raises that process's window and quits. A connect error instead makes this
 * process the instance: becomeInstance listens and builds the main window. Later starts then
 * become Clients, whose inbox collects bytes up to each ';'. The limits in InstanceChannelConfig
 * drop clients that flood, never end a command, leave replies unread, sit idle or push past the
 * connection count.
 */
#include "app/instance_channel.h"

#include "app/quit.h"
#include "platform/window_finder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

// Passes the caller's file and line; log drops the text when no Log service is set.
#define APP_LOG(text) log(__FILE__, __LINE__, (text))

namespace {
const QByteArray kCommandPrefix = QByteArrayLiteral("CMD:");
// Per client, only this many unknown pieces are logged, so a flood cannot fill the log.
constexpr int kMaxUnknownLogged = 4;
// A logged unknown piece is cut to this many bytes.
constexpr int kMaxLoggedPiece = 64;
} // namespace

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent)
{
}

InstanceChannel::~InstanceChannel()
{
    m_socket.abort();
    m_server.close();
}

QString InstanceChannel::defaultSocketFolder()
{
    // Without a runtime folder the temporary folder is used.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/tessavine");
}

QString InstanceChannel::serverPath() const
{
    const QString folder
        = m_services.channel.socketFolder.isEmpty() ? defaultSocketFolder() : m_services.channel.socketFolder;
    return folder + QLatin1Char('/') + m_services.channel.serverName;
}

bool InstanceChannel::matchesInstanceTitle(const QString& title)
{
    // Only the exact title matches, alone or followed by a number in parentheses such as "(2)".
    // The length cap keeps very long titles away from the regex.
    static const QRegularExpression pattern(QStringLiteral(u"^Tessavine电竞(\\s*\\(\\d+\\))?$"));
    return !title.isEmpty() && title.size() <= 1023 && pattern.match(title).hasMatch();
}

bool InstanceChannel::activateInstanceWindow(WindowFinder* windows, quint64 pid)
{
    // A pid of 0 is what a failed number parse yields, so it never matches.
    if (pid == 0 || !windows)
        return false;
    // The first window whose pid and title both match is activated, and activate's result is
    // returned.
    for (const TopLevelWindow& window : windows->topLevelWindows()) {
        if (quint64(window.pid) == pid && matchesInstanceTitle(window.title))
            return windows->activate(window.id);
    }
    return false;
}

void InstanceChannel::log(const char* file, int line, const QString& text)
{
    if (m_services.log)
        m_services.log->info(file, line, text);
}

void InstanceChannel::start(const Services& services)
{
    // Services are stored before anything connects, because every slot reads them.
    m_services = services;

    connect(&m_socket, &QLocalSocket::connected, this, &InstanceChannel::socketConnected);
    connect(&m_socket, &QLocalSocket::disconnected, this, &InstanceChannel::socketDisconnected);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, &InstanceChannel::socketError);
    connect(&m_socket, &QLocalSocket::bytesWritten, this, &InstanceChannel::socketWritten);
    connect(&m_socket, &QLocalSocket::readyRead, this, &InstanceChannel::socketReading);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceChannel::newInstanceConnected);

    // The timer starts before the connect, so it bounds both the connect and the reply.
    m_responseTimer.setSingleShot(true);
    m_responseTimer.setInterval(m_services.channel.responseTimeoutMs);
    connect(&m_responseTimer, &QTimer::timeout, this, &InstanceChannel::responseTimedOut);

    APP_LOG(QStringLiteral("Application Info: connecting local socket to %1..").arg(m_services.channel.serverName));
    m_responseTimer.start();
    // The result arrives through signals: connected leads to the show command, an error leads to
    // becomeInstance.
    m_socket.connectToServer(serverPath(), QIODevice::ReadWrite);
}

void InstanceChannel::socketConnected()
{
    APP_LOG(QStringLiteral(
        "Application Info: socket connected, this is not the first application instance, sending show command.."));
    // From here on, errors and disconnects end this process instead of making it the instance.
    m_awaitingResponse = true;
    const QString command = QStringLiteral("CMD:show;");
    APP_LOG(QStringLiteral("Application Info: writing commands %1").arg(command));
    m_socket.write(command.toLocal8Bit());
}

void InstanceChannel::socketWritten(qint64 bytes)
{
    Q_UNUSED(bytes)
    if (m_socket.state() == QLocalSocket::ConnectedState) {
        if (m_socket.bytesToWrite() == 0)
            APP_LOG(QStringLiteral("Application Info: show command written, waiting response.."));
    } else {
        APP_LOG(QStringLiteral("Application Error: socket is not connected %1").arg(int(m_socket.state())));
    }
}

void InstanceChannel::socketReading()
{
    if (m_socket.state() != QLocalSocket::ConnectedState) {
        APP_LOG(QStringLiteral("Application Error: socket is not connected %1").arg(int(m_socket.state())));
        return;
    }
    // A reply may come in parts, so text accumulates until the pattern matches.
    m_responseText += QString::fromUtf8(m_socket.readAll());
    static const QRegularExpression reply(QStringLiteral("RES:(\\d+);"));
    if (!reply.match(m_responseText).hasMatch()) {
        // A running instance sends a few bytes; anything longer is not one.
        if (m_responseText.size() > m_services.channel.maxInboxBytes)
            responseTimedOut();
        return;
    }
    m_responseTimer.stop();
    // The first four characters and the last one are stripped: "RES:1234;" (size 9) gives mid(4,
    // 4) = "1234". Text that is not exactly one reply parses to 0, which activateInstanceWindow
    // rejects.
    const quint64 pid = m_responseText.mid(4, m_responseText.size() - 5).toULongLong();
    activateInstanceWindow(m_services.windows, pid);
    APP_LOG(QStringLiteral("Application Info: show command response received, pid = %1, activating and quiting..")
                .arg(pid));
    // Quits whether or not a window was found.
    requestQuit();
}

void InstanceChannel::socketError(QLocalSocket::LocalSocketError e)
{
    if (m_awaitingResponse) {
        if (quitRequested())
            return;
        APP_LOG(QStringLiteral("Application Error: could not write show command, error %1, quiting..").arg(int(e)));
        requestQuit();
        return;
    }
    if (e == QLocalSocket::ServerNotFoundError)
        APP_LOG(QStringLiteral("Application Info: this is the only instance of tessavine, starting server and app.."));
    else
        APP_LOG(QStringLiteral("Application Info: socket connect error %1, starting server and app..").arg(int(e)));
    // Stopping the timer matters: otherwise responseTimedOut would later quit the instance being
    // started, with code 1.
    m_socket.abort();
    m_responseTimer.stop();
    // A socket that refuses connections was left by a client that died: nobody listens there.
    if (e == QLocalSocket::ConnectionRefusedError) {
        APP_LOG(QStringLiteral("Application Info: removing the stale socket %1").arg(serverPath()));
        QLocalServer::removeServer(serverPath());
    }
    becomeInstance();
}

void InstanceChannel::socketDisconnected()
{
    if (m_awaitingResponse && !quitRequested()) {
        APP_LOG(QStringLiteral("Application Error: socket disconnected before command response received, quiting.."));
        requestQuit();
    }
}

void InstanceChannel::responseTimedOut()
{
    if (quitRequested())
        return;
    APP_LOG(QStringLiteral("Application Error: no response from the running instance within %1 ms, quiting..")
                .arg(m_services.channel.responseTimeoutMs));
    requestQuit(1);
    m_socket.abort();
}

void InstanceChannel::becomeInstance()
{
    // Everything before the last '/', i.e. the socket folder. The server name holds backslashes,
    // not slashes, so it stays one segment.
    const QString folder = serverPath().section(QLatin1Char('/'), 0, -2);
    QDir().mkpath(folder);
    // Only the owner may read, write or enter the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(m_services.channel.maxClients);
    // A failed listen ends the process with code 1 and builds no window.
    if (!m_server.listen(serverPath())) {
        APP_LOG(QStringLiteral("Application Error: failed to start listening to %1 server, error %2")
                    .arg(m_services.channel.serverName)
                    .arg(int(m_server.serverError())));
        requestQuit(1);
        return;
    }
    if (m_services.startMainWindow)
        m_mainWindow = m_services.startMainWindow();
    APP_LOG(QStringLiteral("start PASS....."));
}

void InstanceChannel::newInstanceConnected()
{
    APP_LOG(QStringLiteral("Application Info: new local socket connected"));
    // Drains every pending connection in one call.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Many connections at once: the oldest go first, so the newest (a real start) is served.
        while (m_clients.size() >= m_services.channel.maxClients)
            evictOldestClient();
        // Caps buffered unread bytes per connection.
        socket->setReadBufferSize(m_services.channel.maxInboxBytes);
        m_clients.append(Client { socket, {}, 0 });
        connect(socket, &QLocalSocket::readyRead, this, &InstanceChannel::readClients);
        connect(socket, &QLocalSocket::disconnected, this, &InstanceChannel::removeClients);
        QPointer<QLocalSocket> guard(socket);
        // The socket is the timer's context, so the timer dies with the socket; the guard also
        // covers a socket already deleted.
        QTimer::singleShot(m_services.channel.clientIdleMs, socket, [this, guard] {
            if (guard)
                dropClient(guard, QStringLiteral("idle"));
        });
    }
}

void InstanceChannel::readClients()
{
    serveClient(qobject_cast<QLocalSocket*>(sender()));
}

bool InstanceChannel::serveClient(QLocalSocket* socket)
{
    // Linear search by pointer; a socket that is no longer listed is ignored.
    int index = -1;
    for (int i = 0; i < m_clients.size(); ++i) {
        if (m_clients[i].socket == socket)
            index = i;
    }
    if (index < 0)
        return false;
    while (socket->bytesAvailable() > 0) {
        // At most maxInboxBytes are read per pass, so the size check below runs often. With a
        // limit of 1024 and 3000 bytes that hold no ';', the inbox reaches 1024 (kept), then 2048,
        // and the client is dropped.
        m_clients[index].inbox += socket->read(m_services.channel.maxInboxBytes);
        QByteArray& inbox = m_clients[index].inbox;
        int end;
        while ((end = inbox.indexOf(';')) >= 0) {
            const QByteArray piece = inbox.left(end);
            // Removes the piece together with its ';'.
            inbox.remove(0, end + 1);
            if (piece.startsWith(kCommandPrefix)) {
                handleCommand(QString::fromLocal8Bit(piece.mid(kCommandPrefix.size())));
                // Every "CMD:" piece is answered with this pid, including names that handleCommand
                // ignores.
                socket->write(
                    (QStringLiteral("RES:") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char(';'))
                        .toUtf8());
            } else if (m_clients[index].unknownLogged++ < kMaxUnknownLogged) {
                APP_LOG(QStringLiteral("Application Error: unknown command %1 passed in local socket")
                            .arg(QString::fromLocal8Bit(piece.left(kMaxLoggedPiece))));
            }
        }
        if (inbox.size() > m_services.channel.maxInboxBytes) {
            dropClient(socket, QStringLiteral("no command end in %1 bytes").arg(inbox.size()));
            return false;
        }
        // Replies pile up in the write buffer when the client never reads them.
        if (socket->bytesToWrite() > m_services.channel.maxPendingReplyBytes) {
            dropClient(socket, QStringLiteral("replies not read"));
            return false;
        }
    }
    return true;
}

void InstanceChannel::evictOldestClient()
{
    // Called only while the list holds at least maxClients entries.
    QLocalSocket* oldest = m_clients.first().socket;
    // It may be a real start whose command is still unread: serve what it sent before dropping it.
    oldest->waitForReadyRead(0);
    // If serveClient already dropped it, it is gone; otherwise its reply is flushed before the
    // drop.
    if (serveClient(oldest)) {
        oldest->flush();
        dropClient(oldest, QStringLiteral("too many connections"));
    }
}

void InstanceChannel::dropClient(QLocalSocket* socket, const QString& reason)
{
    for (int i = 0; i < m_clients.size(); ++i) {
        if (m_clients[i].socket == socket) {
            m_clients.removeAt(i);
            APP_LOG(QStringLiteral("Application Info: dropping client (%1)").arg(reason));
            // Disconnecting first keeps abort's signals from reaching this object's slots for a
            // socket that is going away.
            socket->disconnect(this);
            socket->abort();
            // deleteLater, because this may run inside that socket's own signal.
            socket->deleteLater();
            return;
        }
    }
}

void InstanceChannel::removeClients()
{
    APP_LOG(QStringLiteral("Application Info: remove clients slot called, clients %1").arg(m_clients.size()));
    // Walking backwards keeps removeAt from skipping entries. Every unconnected client is removed,
    // not only the sender.
    for (int i = m_clients.size() - 1; i >= 0; --i) {
        QLocalSocket* socket = m_clients[i].socket;
        if (socket->state() != QLocalSocket::ConnectedState) {
            APP_LOG(QStringLiteral("Application Info: removing client"));
            m_clients.removeAt(i);
            socket->deleteLater();
        }
    }
}

void InstanceChannel::handleCommand(const QString& command)
{
    if (command != QLatin1String("show"))
        return;
    // A showMainWindow service takes precedence over the stored window.
    if (m_services.showMainWindow) {
        m_services.showMainWindow();
        return;
    }
    if (!m_mainWindow)
        return;
    // Clears only the minimized bit and keeps the other state flags.
    m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->activateWindow();
    m_mainWindow->show();
}
