/*
 * Tests the host's command socket server and the window's link to it. Before each test, init
 * builds a fresh temporary directory, a dispatcher with three handlers, and a HostServer listening
 * on a socket path inside that directory. The handlers answer at once, answer from a worker
 * thread, or never answer. LineClient plays a raw client: it writes bytes, parses each line it
 * gets back as JSON, and sets aside the first HostCommands event. Tests that reset m_server stand
 * for the host going away, and HostLink is checked against that same server.
 */
#include "commands/command_dispatcher.h"
#include "host/host_link.h"
#include "host/host_server.h"
#include "host/line_protocol.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using host::HostServer;

namespace {

// A client of the socket that collects the lines it is sent.
class LineClient {
public:
    // connectToServer does not block, so connected() must be called to wait up to five seconds for
    // the connection.
    explicit LineClient(const QString& path) { m_socket.connectToServer(path); }
    bool connected() { return m_socket.waitForConnected(5000); }
    void write(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Waits until count lines came, or the socket closed.
    QList<QJsonObject> lines(int count)
    {
        // qWaitFor runs the event loop while it polls, so read() sees data as it arrives; a closed
        // socket also ends the wait, so a dropped connection fails fast.
        const bool enough = QTest::qWaitFor(
            [&] { return read() >= count || m_socket.state() != QLocalSocket::ConnectedState; }, 10000);
        // On timeout the lines that did come are still returned, so the caller's QCOMPARE shows
        // what is missing.
        if (!enough)
            qWarning("only %d of %d lines came", read(), count);
        return m_lines;
    }
    bool closed()
    {
        return QTest::qWaitFor([&] { return m_socket.state() == QLocalSocket::UnconnectedState; }, 10000);
    }

private:
    // A line that is not JSON becomes an empty object. m_toldCommands is set after any line, so
    // only a HostCommands event on the very first line fills m_commands; a later one is kept as an
    // ordinary line.
    int read()
    {
        while (m_socket.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(m_socket.readLine()).object();
            if (line.value(QStringLiteral("event")) == QStringLiteral("HostCommands") && !m_toldCommands)
                m_commands = line.value(QStringLiteral("args")).toArray().at(0).toArray();
            else
                m_lines.append(line);
            m_toldCommands = true;
        }
        return m_lines.size();
    }
    QLocalSocket m_socket;
    QList<QJsonObject> m_lines;
    bool m_toldCommands = false;

public:
    // The first line: the commands the host answers.
    QJsonArray m_commands;
};

// Builds the expected answer line; every answer in these tests has code 0.
QJsonObject reply(int number, const QString& kind, const QString& text)
{
    return QJsonObject { { QStringLiteral("request"), number }, { QStringLiteral("reply"), kind },
        { QStringLiteral("code"), 0 }, { QStringLiteral("text"), text } };
}

} // namespace

class TestHostServer : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so every test starts with a new directory, dispatcher and
    // server.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dispatcher = std::make_unique<CommandDispatcher>();
        // An answer at once, one from another thread, and a command that never answers.
        m_dispatcher->setHandler(QStringLiteral("GetDevicesList"), [](const QJsonObject& request, const Reply& r) {
            // Echoes the request's Extra argument: Extra 5 gives "list:5", and a missing Extra
            // gives "list:".
            r.success(QStringLiteral("list:") + commandArgument(request, QStringLiteral("Extra")));
        });
        m_dispatcher->setHandler(QStringLiteral("GetDeviceSettings"), [](const QJsonObject&, const Reply& r) {
            // The Reply is copied into the thread and answered there, so this tests answers that
            // come from outside the server's thread; deleteLater frees the thread once it has
            // finished.
            QThread* worker = QThread::create([r] { r.failure(QStringLiteral("from a worker")); });
            QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            worker->start();
        });
        // Never calls the Reply, so later lines must still be numbered and answered.
        m_dispatcher->setHandler(QStringLiteral("SetGameMode"), [](const QJsonObject&, const Reply&) { });
        // limitsDropOnlyTheOffender relies on these small limits: a third client is refused, and a
        // 100-byte line is over the line limit.
        m_server = std::make_unique<HostServer>(*m_dispatcher, host::HostServerLimits { 2, 64, 1 << 20 });
        QString error;
        QVERIFY2(m_server->listen(path(), &error), qPrintable(error));
    }

    // Each request line gets one answer line, numbered by the connection's count; lines that are not
    // requests the host answers get a failure in words, never silence.
    void answersEachLine_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<QJsonObject>>("expected");
        QTest::newRow("a request") << QByteArray("{\"FuncName\":\"GetDevicesList\",\"Extra\":5}\n")
                                   << QList<QJsonObject> { reply(1, "success", "list:5") };
        QTest::newRow("two in one write, CRLF")
            << QByteArray("{\"FuncName\":\"GetDevicesList\"}\r\n{\"FuncName\":\"GetDevicesList\",\"Extra\":\"x\"}\n")
            << QList<QJsonObject> { reply(1, "success", "list:"), reply(2, "success", "list:x") };
        QTest::newRow("answered from a worker thread") << QByteArray("{\"FuncName\":\"GetDeviceSettings\"}\n")
                                                       << QList<QJsonObject> { reply(1, "failure", "from a worker") };
        // The blank line gets no answer and is not counted: "hello" is request 1 and the real
        // request is 2.
        QTest::newRow("not JSON, then a request")
            << QByteArray("hello\n\n{\"FuncName\":\"GetDevicesList\"}\n")
            << QList<QJsonObject> {
                   reply(1, "failure", "not a request: a JSON object with a \"FuncName\" text is expected"),
                   reply(2, "success", "list:") };
        // The note takes no number, so the request after it is still number 1.
        QTest::newRow("a note is neither counted nor answered")
            << QByteArray("{\"Note\":\"WindowHiddenByClose\"}\n{\"FuncName\":\"GetDevicesList\"}\n")
            << QList<QJsonObject> { reply(1, "success", "list:") };
        QTest::newRow("unknown command") << QByteArray("{\"FuncName\":\"FormatDisk\"}\n")
                                         << QList<QJsonObject> { reply(1, "failure", "unknown command: FormatDisk") };
        QTest::newRow("a command the host does not answer")
            << QByteArray("{\"FuncName\":\"OpenView\"}\n")
            << QList<QJsonObject> { reply(1, "failure", "OpenView is not answered by the host") };
        // SetGameMode takes number 1 but sends nothing, so the only line that comes is numbered 2;
        // numbers count requests, not answers.
        QTest::newRow("no answer, then one") << QByteArray(
            "{\"FuncName\":\"SetGameMode\"}\n{\"FuncName\":\"GetDevicesList\"}\n")
                                             << QList<QJsonObject> { reply(2, "success", "list:") };
    }
    void answersEachLine()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<QJsonObject>, expected);
        LineClient client(path());
        QVERIFY(client.connected());
        client.write(input);
        QCOMPARE(client.lines(expected.size()), expected);
        // Every client first hears which commands this host answers.
        QCOMPARE(client.m_commands, (QJsonArray { "GetDevicesList", "GetDeviceSettings", "SetGameMode" }));
    }

    void eventsReachEveryClient()
    {
        LineClient first(path());
        LineClient second(path());
        QVERIFY(first.connected() && second.connected());
        // connected() only proves the client side, so this waits until the server has counted both
        // clients before broadcasting.
        QTRY_COMPARE(m_server->clientCount(), 2);
        // The byte array is sent as {"bytes": base64}: the two bytes 0x01 0xff encode as "Af8=",
        // while numbers and text go as plain JSON.
        m_server->broadcast(QStringLiteral("OnDeviceData"), { QByteArray("\x01\xff", 2), 7, QStringLiteral("t") });
        const QJsonObject event = QJsonDocument::fromJson(
            R"({"event":"OnDeviceData","args":[{"bytes":"Af8="},7,"t"]})").object();
        QCOMPARE(first.lines(1), QList<QJsonObject> { event });
        QCOMPARE(second.lines(1), QList<QJsonObject> { event });
        // The bytes come back as they were sent.
        QCOMPARE(host::lines::eventArgumentValues(event.value(QStringLiteral("args")).toArray()).value(0),
            QVariant(QByteArray("\x01\xff", 2)));
    }

    // A line over the limit, or one client too many, drops that connection; the others go on.
    void limitsDropOnlyTheOffender()
    {
        LineClient first(path());
        LineClient second(path());
        QVERIFY(first.connected() && second.connected());
        QTRY_COMPARE(m_server->clientCount(), 2);
        // This is the third client with two already in, so the server closes it at once.
        LineClient third(path());
        QVERIFY(third.closed());
        // This is 100 bytes with no newline, yet the server drops the connection once the line is
        // over its limit.
        first.write(QByteArray(100, 'x'));
        QVERIFY(first.closed());
        // The other client is unaffected, and its own numbering starts at 1.
        second.write("{\"FuncName\":\"GetDevicesList\"}\n");
        QCOMPARE(second.lines(1), QList<QJsonObject> { reply(1, "success", "list:") });
    }

    // A second host never takes a live host's socket; a socket a dead host left is taken over.
    void socketIsTakenOverOnlyWhenNobodyListens()
    {
        CommandDispatcher other;
        HostServer second(other);
        QString error;
        // While m_server listens, a second server must refuse, and its error must say another host
        // is there.
        QVERIFY(!second.listen(path(), &error));
        QVERIFY(error.contains(QStringLiteral("another host")));
        // Destroying the first server leaves the path free, and a new server may then listen on
        // it.
        m_server.reset();
        HostServer third(other);
        QVERIFY2(third.listen(path(), &error), qPrintable(error));
        // The mask 0x0077 covers the group and other permission bits, so the socket's directory
        // must be open to its owner only.
        QCOMPARE(QFileInfo(QFileInfo(path()).absolutePath()).permissions() & 0x0077, QFile::Permissions());
    }

    // The window's link: what the window answers stays in the window; what the host answers goes to the host,
    // answers come back to the right requests, events come through, and the host's end is heard.
    void linkForwardsWhatTheHostAnswers()
    {
        host::HostLink link;
        QVERIFY(link.connectTo(path()));
        CommandDispatcher window;
        window.setHandler(QStringLiteral("GetDevicesList"),
            [](const QJsonObject&, const Reply& r) { r.success(QStringLiteral("from the window")); });
        // After this, the window answers GetDevicesList itself, forwards the host's other commands
        // over the link, and still has no handler for commands neither side answers.
        link.forwardToHost(window);
        QVERIFY(!window.hasHandler(QStringLiteral("OpenView"))); // the host does not answer it either
        QStringList answers;
        const auto ask = [&](const QString& name) {
            window.dispatch(name, QJsonObject { { QStringLiteral("FuncName"), name } },
                Reply::toSink([&answers, name](bool ok, const QString& text) {
                    answers.append(name + (ok ? QStringLiteral(" ok ") : QStringLiteral(" failed ")) + text);
                }));
        };
        ask(QStringLiteral("SetGameMode")); // never answered
        ask(QStringLiteral("GetDeviceSettings"));
        ask(QStringLiteral("GetDevicesList"));
        // The window's own answer comes first because the host's answer needs a round trip over
        // the socket; SetGameMode never appears.
        QTRY_COMPARE(answers,
            (QStringList { "GetDevicesList ok from the window", "GetDeviceSettings failed from a worker" }));
        // The unanswered SetGameMode request stays pending in the link.
        QCOMPARE(link.pendingCount(), 1);

        QSignalSpy events(&link, &host::HostLink::hostEvent);
        // A broadcast reaches the link as a hostEvent signal carrying the event name and its
        // decoded arguments, bytes back as a QByteArray.
        m_server->broadcast(QStringLiteral("OnDeviceData"), { QByteArray("\x00\x10", 2) });
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).toString(), QStringLiteral("OnDeviceData"));
        QCOMPARE(events.at(0).at(1).toList(), QVariantList { QByteArray("\x00\x10", 2) });

        QSignalSpy notes(m_server.get(), &HostServer::noteReceived);
        // A note reaches the server's noteReceived signal and expects no answer, so the pending
        // count stays at 1.
        link.note(QStringLiteral("WindowHiddenByClose"));
        QTRY_COMPARE(notes.size(), 1);
        QCOMPARE(notes.at(0).at(0).toString(), QStringLiteral("WindowHiddenByClose"));
        QCOMPARE(link.pendingCount(), 1);

        QSignalSpy ended(&link, &host::HostLink::hostEnded);
        // When the host goes away the link emits hostEnded and drops its pending request.
        m_server.reset();
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(link.pendingCount(), 0);
    }

    // A link destroyed while its host has gone unnoticed closes without calling into itself.
    void linkGoesQuietlyAfterItsHost()
    {
        auto link = std::make_unique<host::HostLink>();
        QVERIFY(link->connectTo(path()));
        CommandDispatcher window;
        link->forwardToHost(window);
        // This leaves one request pending with an empty Reply before the host is destroyed.
        window.dispatch(QStringLiteral("SetGameMode"), QJsonObject { { QStringLiteral("FuncName"), "SetGameMode" } },
            Reply());
        m_server.reset();
        // The link is destroyed before the event loop has told it the host is gone; the test
        // passes if this neither crashes nor hangs.
        link.reset();
    }

private:
    // The socket lives inside the temporary directory, so tests never meet a real host's socket.
    QString path() const { return HostServer::socketPath(m_dir->path() + QStringLiteral("/run/tessavine")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CommandDispatcher> m_dispatcher;
    // This is declared last so it is destroyed first, before the dispatcher it was built with and
    // the directory that holds its socket.
    std::unique_ptr<HostServer> m_server;
};

// The GUI-less main still runs a core event loop, which the socket signals and the QTRY macros
// need.
QTEST_GUILESS_MAIN(TestHostServer)
#include "tst_host_server.moc"
