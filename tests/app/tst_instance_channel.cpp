// Real client processes on one instance channel, and clients that misbehave.
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Name of the local socket the client listens on; socketPath() places it under each Desk's runtime
// folder, so every test has its own channel.
const QString kServerName = QStringLiteral("Global\\{798ec1ad-0301-43e7-8ccf-42c0db11a520}");

// One client folder, runtime folder and log per test.
struct Desk {
    // Declared before the processes in each test, so it outlives them and its folder is deleted
    // only after they have been destroyed.
    QTemporaryDir dir;
    // The path the client is expected to use: $XDG_RUNTIME_DIR/tessavine/<name>, with
    // XDG_RUNTIME_DIR set to <dir>/run by start().
    QString socketPath() const { return dir.path() + QStringLiteral("/run/tessavine/") + kServerName; }
    QString log() const
    {
        // A log that does not exist yet yields an empty string, since the failed open just reads
        // no bytes.
        QFile file(dir.filePath(QStringLiteral("app.log")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    std::unique_ptr<QProcess> start(const QMap<QString, QString>& extraEnv = {}) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QDir().mkpath(dir.path() + QStringLiteral("/run"));
        // The runtime folder is made owner-only (0700) before the client starts.
        QFile::setPermissions(dir.path() + QStringLiteral("/run"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Pointing XDG_RUNTIME_DIR and TMPDIR into the Desk keeps the socket and temporary files
        // apart from any other client of the same user.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        process->setProcessEnvironment(env);
        // The client's standard error goes to the test's output; standard output stays captured.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // --app-dir points at the Desk folder, which is where log() reads app.log from.
        process->start(qEnvironmentVariable("TESSAVINE_BIN_DIR") + QStringLiteral("/tessavine"),
            { QStringLiteral("--app-dir"), dir.path() });
        // Waits only for the launch, not for the channel; callers poll answers() for that.
        process->waitForStarted();
        return process;
    }
    bool answers() const
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        // True once something accepts a connection within one second; a socket file with no
        // listener gives false.
        return probe.waitForConnected(1000);
    }
};

void stop(QProcess* process)
{
    process->terminate();
    process->waitForFinished(10000);
}

// Reads the VmRSS line of /proc/<pid>/status in KiB, e.g. 'VmRSS:    12345 kB' gives 12345;
// returns -1 if the file cannot be opened or has no such line.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

class TestInstanceChannel : public QObject {
    Q_OBJECT
private slots:
    void secondStartShowsTheFirstAndEnds()
    {
        Desk desk;
        auto first = desk.start();
        QTRY_VERIFY_WITH_TIMEOUT(desk.answers(), 20000);
        QVERIFY(QFileInfo(desk.socketPath()).permissions() & QFileDevice::ReadOwner);
        // Neither read nor write permission for others may be set on the socket file.
        QCOMPARE(QFileInfo(desk.socketPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
            QFileDevice::Permissions());

        // A second client on the same folders must exit 0 while the first keeps running, and the
        // log must record the first client's pid.
        auto second = desk.start();
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(desk.log().contains(QStringLiteral("show command response received, pid = %1, activating and quiting..")
                                        .arg(first->processId())));
        stop(first.get());
    }

    void staleSocketDoesNotStopTheNextStart()
    {
        Desk desk;
        QVERIFY(QDir().mkpath(QFileInfo(desk.socketPath()).path()));
        // A socket file nobody listens on, as a killed client leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(desk.socketPath());
        // qstrncpy truncates to sun_path's size and always NUL-terminates.
        qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(!desk.answers());

        auto client = desk.start();
        QTRY_VERIFY_WITH_TIMEOUT(desk.answers(), 20000);
        QVERIFY(desk.log().contains(QStringLiteral("removing the stale socket")));
        stop(client.get());
    }

    void silentInstanceTimesOut()
    {
        Desk desk;
        QVERIFY(QDir().mkpath(QFileInfo(desk.socketPath()).path()));
        QLocalServer silent;
        QVERIFY(silent.listen(desk.socketPath()));
        // TESSAVINE_INSTANCE_TIMEOUT_MS shortens the wait for a reply to 300 ms; the silent server
        // accepts the connection but never answers, so the client should give up and exit 1.
        auto second = desk.start({ { QStringLiteral("TESSAVINE_INSTANCE_TIMEOUT_MS"), QStringLiteral("300") } });
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
        QVERIFY2(second->exitCode() == 1, qPrintable(desk.log() + second->errorString()));
        QVERIFY(desk.log().contains(QStringLiteral("no response from the running instance within 300 ms")));
    }

    void commandsGarbageAndFlood()
    {
        Desk desk;
        auto first = desk.start();
        QTRY_VERIFY_WITH_TIMEOUT(desk.answers(), 20000);
        // Each answered command is expected to produce 'RES:<pid>;' with the first client's pid.
        const QByteArray reply = "RES:" + QByteArray::number(first->processId()) + ';';

        QLocalSocket client;
        client.connectToServer(desk.socketPath());
        QVERIFY(client.waitForConnected(5000));
        // For this mix of two show commands, a bare word, another command and an unterminated
        // fragment, exactly three replies and nothing more are expected.
        client.write("CMD:show;CMD:show;hello;CMD:other;CMD:sh");
        QByteArray received;
        // Reads accumulate until three replies' worth has arrived; the exact comparison after it
        // fails on any extra bytes.
        QTRY_VERIFY_WITH_TIMEOUT((received += client.readAll()).size() >= reply.size() * 3, 10000);
        QCOMPARE(received, reply + reply + reply);

        // Megabytes without a command end: the connection is dropped.
        QLocalSocket flood;
        flood.connectToServer(desk.socketPath());
        QVERIFY(flood.waitForConnected(5000));
        const qint64 before = residentKiB(first->processId());
        const QByteArray chunk(64 * 1024, 'x');
        // Up to 32 chunks of 64 KiB (2 MiB) with no ';' are sent, stopping early once the server
        // has dropped the connection.
        for (int i = 0; i < 32 && flood.state() == QLocalSocket::ConnectedState; ++i) {
            flood.write(chunk);
            flood.waitForBytesWritten(2000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QLocalSocket::UnconnectedState, 10000);

        // Many idle connections at once.
        std::vector<std::unique_ptr<QLocalSocket>> crowd;
        // 300 connections are opened and left idle for the rest of the test.
        for (int i = 0; i < 300; ++i) {
            crowd.push_back(std::make_unique<QLocalSocket>());
            crowd.back()->connectToServer(desk.socketPath());
            crowd.back()->waitForConnected(2000);
        }
        // ... and a real start is still served.
        auto second = desk.start();
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        const qint64 after = residentKiB(first->processId());
        // Across the flood and the crowd, resident memory may grow by less than 32 * 1024 KiB,
        // i.e. 32 MiB.
        QVERIFY2(after - before < 32 * 1024, qPrintable(QStringLiteral("%1 -> %2 KiB").arg(before).arg(after)));
        stop(first.get());
    }
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instance_channel.moc"
