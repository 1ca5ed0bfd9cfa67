/*
 * Client end of a local-socket link to a host process that exchanges newline-terminated JSON
 * lines. connectTo waits in a private event loop until the host's first HostCommands event names
 * the commands it serves. forwardToHost then gives a dispatcher a handler for each named command
 * it lacks; the handler writes the request as one line and keeps its reply under an increasing
 * number. Each incoming line is either an event, emitted as hostEvent, or a reply matched by its
 * request number. On disconnect, pending replies are dropped and hostEnded is emitted.
 */
#include "host/host_link.h"

#include "host/line_protocol.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace host {

HostLink::HostLink(QObject* parent)
    : QObject(parent)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, &HostLink::readLines);
    connect(&m_socket, &QLocalSocket::disconnected, this, [this] {
        // Requests the host will never answer stay unanswered, as a page's do when its host goes.
        m_pending.clear();
        emit hostEnded();
    });
}

HostLink::~HostLink()
{
    // Closing the socket below may report the disconnection: nothing of this link may hear it any more.
    m_socket.disconnect(this);
}

bool HostLink::connectTo(const QString& path, int waitMs)
{
    // An event loop of its own rather than blocking waits: the host may be served by this very thread (tests).
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop ends on the command list, a socket error or the timer, whichever comes first.
    const QMetaObject::Connection told = connect(this, &HostLink::commandsTold, &loop, &QEventLoop::quit);
    const QMetaObject::Connection failed = connect(&m_socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    limit.start(waitMs);
    m_socket.connectToServer(path);
    // connectToServer may already have failed or finished by the time it returns; the loop is
    // skipped then rather than waiting out the timer.
    if (!m_toldCommands && m_socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    disconnect(told);
    disconnect(failed);
    // A timeout, or a link lost after the list arrived, gives false.
    return m_toldCommands && isConnected();
}

void HostLink::forwardToHost(CommandDispatcher& dispatcher)
{
    for (const QString& name : qAsConst(m_hostCommands)) {
        // Handlers the dispatcher already has take precedence over forwarding.
        if (dispatcher.hasHandler(name))
            continue;
        dispatcher.setHandler(name, [this](const QJsonObject& request, const Reply& reply) { send(request, reply); });
    }
}

void HostLink::send(const QJsonObject& request, const Reply& reply)
{
    // While disconnected, the request is dropped and its reply is never called.
    if (!isConnected())
        return;
    // Requests are numbered in sending order, and a host reply names the number it answers.
    const int number = ++m_sent;
    m_pending.insert(number, reply);
    m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
}

void HostLink::note(const QString& text)
{
    if (isConnected())
        m_socket.write(lines::noteLine(text) + '\n');
}

void HostLink::readLines()
{
    // A partial line stays in m_inbox until its newline arrives: with "a\nb" buffered, "a" is
    // handled and "b" waits.
    m_inbox += m_socket.readAll();
    int start = 0;
    for (int end; (end = m_inbox.indexOf('\n', start)) >= 0; start = end + 1)
        handleLine(m_inbox.mid(start, end - start));
    m_inbox.remove(0, start);
}

void HostLink::handleLine(const QByteArray& line)
{
    // An unparsable line yields an empty object, which reads as request 0 and is dropped unless a
    // reply waits under 0.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (object.contains(QLatin1String("event"))) {
        // Only the first HostCommands event is consumed, taking its names from the first
        // argument's array. Later ones pass on as ordinary events.
        if (!m_toldCommands && object.value(QLatin1String("event")).toString() == QLatin1String("HostCommands")) {
            for (const QJsonValue& name : object.value(QLatin1String("args")).toArray().at(0).toArray())
                m_hostCommands.append(name.toString());
            m_toldCommands = true;
            emit commandsTold();
            return;
        }
        emit hostEvent(object.value(QLatin1String("event")).toString(),
            lines::eventArgumentValues(object.value(QLatin1String("args")).toArray()));
        return;
    }
    const int number = object.value(QLatin1String("request")).toInt();
    const auto pending = m_pending.find(number);
    if (pending == m_pending.end())
        return;
    // The reply is copied and erased before it is called, so a callback that sends a new request
    // does not disturb the entry.
    const Reply reply = pending.value();
    m_pending.erase(pending);
    const QString kind = object.value(QLatin1String("reply")).toString();
    const QString text = object.value(QLatin1String("text")).toString();
    // A reply of any other kind is consumed without calling either callback.
    if (kind == QLatin1String("success"))
        reply.success(text);
    else if (kind == QLatin1String("failure"))
        reply.failure(text);
}

} // namespace host
