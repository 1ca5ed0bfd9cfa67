// The window is a process of its own: killing it in the middle of a game-mode replay stops nothing of the host.
// The replay runs to its end and the host goes on answering on its command socket.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// The window process started by the host, or 0.
long windowProcessOf(long host)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QByteArray name = line.mid(line.indexOf('(') + 1, line.lastIndexOf(')') - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (name == "tessavine-windo" && fields.size() > 1 && fields.at(1).toLong() == host)
            return entry.toLong();
    }
    return 0;
}

int lineCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}

} // namespace

class TestWindowApart : public QObject {
    Q_OBJECT
private slots:
    void killingTheWindowStopsNoReplay()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Forty key strokes over eight seconds; nothing is mapped, so each is passed on, one log line each.
        constexpr int kStrokes = 40;
        QFile script(dir.filePath(QStringLiteral("strokes.jsonl")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        for (int i = 0; i < kStrokes; ++i)
            script.write(QStringLiteral("{\"at\":%1,\"device\":1,\"code\":16,\"state\":%2}\n")
                             .arg(i * 200)
                             .arg(i % 2)
                             .toUtf8());
        script.close();
        const QString log = dir.filePath(QStringLiteral("effects.jsonl"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME" })
            env.insert(QString::fromLatin1(name), dir.filePath(QString::fromLatin1(name).toLower()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        QProcess client;
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.setStandardOutputFile(QProcess::nullDevice());
        client.start(qEnvironmentVariable("TESSAVINE_BIN_DIR") + QStringLiteral("/tessavine"),
            { QStringLiteral("--app-dir"), dir.filePath(QStringLiteral("app")), QStringLiteral("--input-source"),
                QStringLiteral("script:") + script.fileName(), QStringLiteral("--input-log"), log });
        QVERIFY(client.waitForStarted());

        // The window is up while the replay runs: kill it.
        QTRY_VERIFY_WITH_TIMEOUT(windowProcessOf(client.processId()) > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(lineCount(log) > 0, 60000);
        const long window = windowProcessOf(client.processId());
        QCOMPARE(::kill(pid_t(window), SIGKILL), 0);
        QVERIFY2(lineCount(log) < kStrokes, "the replay ended before the window was killed: make it longer");

        // Every stroke is still played, and the host answers.
        QTRY_COMPARE_WITH_TIMEOUT(lineCount(log), kStrokes, 60000);
        QCOMPARE(client.state(), QProcess::Running);
        QLocalSocket socket;
        socket.connectToServer(dir.filePath(QStringLiteral("run/tessavine/host")));
        QVERIFY(socket.waitForConnected(10000));
        socket.write("{\"FuncName\":\"GetVirtualDeviceStatus\"}\n");
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT(
            (answer += socket.readAll()).contains("\"request\":1"), 20000);
        QVERIFY2(answer.contains("\"reply\":\"success\""), answer.constData());
        QCOMPARE(windowProcessOf(client.processId()), 0L);

        client.terminate();
        QVERIFY(client.waitForFinished(30000));
    }
};

QTEST_GUILESS_MAIN(TestWindowApart)
#include "tst_window_apart.moc"
