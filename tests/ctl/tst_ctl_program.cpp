// tessavine-ctl as a whole program against a stand-in host: a local socket at the host's place that speaks the
// host's lines. What it prints, its exit status, and what it sent.
#include "support/tool_run.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Answers each request line by its "FuncName": a success with the text given, a failure for texts starting with
// "!", nothing for "(none)"; "(close)" ends the connection. Each reply follows an event, as a busy host's would.
class StandInHost : public QObject {
public:
    // removeServer deletes any socket file left at the path so that listen can bind it. The result
    // of listen is kept for isListening instead of failing the constructor.
    explicit StandInHost(const QString& path)
    {
        QLocalServer::removeServer(path);
        m_listening = m_server.listen(path);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                // Parenting each accepted socket to the host ties its lifetime to the host, and
                // each socket's readyRead feeds read.
                socket->setParent(this);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    bool isListening() const { return m_listening; }
    // Keyed by FuncName. A function missing from the map gets the failure "unknown command".
    QMap<QString, QString> answers;
    QStringList received; // every request line, in order

private:
    void read(QLocalSocket* socket)
    {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            received << QString::fromUtf8(line);
            // Requests are numbered from 1 per connection, kept as a dynamic property on the
            // socket. Requests that get no reply are counted too, so later reply numbers still
            // match their requests.
            const int number = socket->property("requests").toInt() + 1;
            socket->setProperty("requests", number);
            const QString function = QJsonDocument::fromJson(line).object().value("FuncName").toString();
            const QString answer = answers.value(function, "!unknown command");
            if (answer == "(none)")
                continue;
            if (answer == "(close)") {
                socket->disconnectFromServer();
                return;
            }
            const bool success = !answer.startsWith('!');
            // The event line goes out before every reply, so the client must skip lines that are
            // not its reply.
            socket->write(R"({"event":"GameModeChanged","args":["{}"]})"
                          "\n");
            // A failure's text drops the leading "!", so "!writeDevices failed!" is sent as
            // "writeDevices failed!".
            socket->write(
                QJsonDocument(QJsonObject { { "request", number }, { "reply", success ? "success" : "failure" },
                                  { "code", 0 }, { "text", success ? answer : answer.mid(1) } })
                    .toJson(QJsonDocument::Compact)
                + '\n');
        }
    }

    QLocalServer m_server;
    bool m_listening = false;
};

// Two devices in the host's device-list form. The plain listing shows the model, then Sn, then
// LastVersionNum as the firmware.
const char* const labList
    = R"([{"DevicePath":"p1","KRVersion":"TSV","LastVersionNum":"11","Sn":"K200-000001","Version":"TSV-KEYBD-K200"},)"
      R"({"DevicePath":"p2","KRVersion":"TSV","LastVersionNum":"11","Sn":"M100-000001","Version":"TSV-MOUSE-M100"}])";

// The M100 with two DPI blocks; stage 2 is Dpi1, whose Index 44 and Length 5 the write for that
// stage must carry.
const char* const settings
    = R"({"Version":"TSV-MOUSE-M100","Blocks":[{"Name":"Dpi0","Index":"43","Length":"5","DrviceDataCode":"400"},)"
      R"({"Name":"Dpi1","Index":"44","Length":"5","DrviceDataCode":"800"}],"Buttons":[]})";

// A private runtime folder: the host's socket goes in its "tessavine" folder.
class Runtime {
public:
    // The temporary folder goes away with the Runtime, socket file included.
    Runtime() { QDir(m_dir.path()).mkpath("tessavine"); }
    QString socketPath() const { return m_dir.path() + "/tessavine/host"; }
    // Only XDG_RUNTIME_DIR is changed, which is enough for tessavine-ctl to look for the socket
    // here.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", m_dir.path());
        return environment;
    }

private:
    QTemporaryDir m_dir;
};

// exitCode stays -1 when the tool did not start, did not finish within 120 seconds or crashed.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs tessavine-ctl while this thread's event loop serves the stand-in host.
Run runCtl(const Runtime& runtime, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(runtime.environment());
    // The test waits through QSignalSpy::wait because it spins this thread's event loop, which
    // lets StandInHost accept and answer. waitForFinished would block that loop, and the tool
    // would wait on a host that never replies.
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    process.start(support::binary("tessavine-ctl"), arguments);
    Run run;
    if (!process.waitForStarted() || !finished.wait(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestCtlProgram : public QObject {
    Q_OBJECT
private slots:
    void helpVersionAndUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // out is checked as a prefix and err as a substring; an empty out means nothing may be
        // printed at all.
        QTest::newRow("help") << QStringList { "--help" } << 0 << "Usage: tessavine-ctl [OPTION]... COMMAND"
                              << "";
        QTest::newRow("version") << QStringList { "--version" } << 0 << "tessavine-ctl 0.1.0\n"
                                 << "";
        // 1234 is not a multiple of 50, and the tool rejects it with exit status 2 although no
        // host listens.
        QTest::newRow("bad usage") << QStringList { "set", "m100", "dpi", "2", "1234" } << 2 << ""
                                   << "tessavine-ctl: the DPI value is a multiple of 50";
        QTest::newRow("no command") << QStringList {} << 2 << ""
                                    << "tessavine-ctl: no command given";
    }
    void helpVersionAndUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Runtime runtime;
        const Run run = runCtl(runtime, arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), qPrintable(run.out));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }

    // Without a host: nothing listening, or a socket file left by a host that ended.
    void noHost_data()
    {
        QTest::addColumn<bool>("staleSocket");
        QTest::newRow("no socket") << false;
        QTest::newRow("stale socket") << true;
    }
    void noHost()
    {
        QFETCH(bool, staleSocket);
        const Runtime runtime;
        if (staleSocket) {
            // A socket file nobody listens on, as a killed host leaves it.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(runtime.socketPath());
            // The path must be strictly shorter so that the zeroed address keeps a terminating
            // zero byte after it.
            QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd);
            QVERIFY(QFileInfo::exists(runtime.socketPath()));
        }
        const Run run = runCtl(runtime, { "list" });
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains("tessavine-ctl: tessavine is not running (start it, or use --start)\n"),
            qPrintable(run.err));
    }

    void listThroughTheHost()
    {
        const Runtime runtime;
        StandInHost host(runtime.socketPath());
        QVERIFY(host.isListening());
        host.answers.insert("GetDevicesList", labList);
        Run run = runCtl(runtime, { "list" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out,
            QString("TSV-KEYBD-K200  serial K200-000001, firmware 11\n"
                    "TSV-MOUSE-M100  serial M100-000001, firmware 11\n"));
        // list sends exactly one request, with nothing but its FuncName.
        QCOMPARE(host.received, QStringList { R"({"FuncName":"GetDevicesList"})" });

        run = runCtl(runtime, { "--json", "list" });
        QCOMPARE(run.exitCode, 0);
        // --json prints the host's device list unchanged; it is compared as JSON, so spacing does
        // not matter.
        QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()), QJsonDocument::fromJson(labList));
    }

    // Several requests on one connection: each reply is matched to its request by number.
    void setDpiThroughTheHost()
    {
        const Runtime runtime;
        StandInHost host(runtime.socketPath());
        host.answers.insert("GetDevicesList", labList);
        host.answers.insert("GetDeviceSettings", settings);
        host.answers.insert("WriteDeviceMultimedia", "writeDevices success!");
        const Run run = runCtl(runtime, { "set", "m100", "dpi", "2", "1600" });
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QString("DPI stage 2 of TSV-MOUSE-M100 is now 1600.\n"));
        QCOMPARE(run.exitCode, 0);
        // Three requests on one connection, with the write last.
        QCOMPARE(host.received.size(), 3);
        // The write's values are all strings, and its Index and Length come from the Dpi1 block of
        // the settings.
        QCOMPARE(host.received.last(),
            QString(
                R"({"DrviceDataCode":"1600","FuncName":"WriteDeviceMultimedia","Index":"44","Length":"5","Version":"TSV-MOUSE-M100"})"));
    }

    void hostFailures_data()
    {
        QTest::addColumn<QString>("writeAnswer");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("err");
        // In every row the device list and settings succeed and only the write goes wrong; each
        // ends with exit status 1 and an empty standard output.
        QTest::newRow("refused") << "!writeDevices failed!" << QStringList {}
                                 << "tessavine-ctl: tessavine could not write DPI stage 2 of TSV-MOUSE-M100: "
                                    "writeDevices failed!\n";
        // --timeout 0.5 keeps this row short, and the message repeats the value given.
        QTest::newRow("never answered") << "(none)" << QStringList { "--timeout", "0.5" }
                                        << "tessavine-ctl: tessavine did not answer within 0.5 seconds\n";
        QTest::newRow("connection closed")
            << "(close)" << QStringList {} << "tessavine-ctl: tessavine closed the connection before it answered\n";
    }
    void hostFailures()
    {
        QFETCH(QString, writeAnswer);
        QFETCH(QStringList, options);
        QFETCH(QString, err);
        const Runtime runtime;
        StandInHost host(runtime.socketPath());
        host.answers.insert("GetDevicesList", labList);
        host.answers.insert("GetDeviceSettings", settings);
        host.answers.insert("WriteDeviceMultimedia", writeAnswer);
        const Run run = runCtl(runtime, options + QStringList { "set", "m100", "dpi", "2", "1600" });
        QCOMPARE(run.err, err);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.exitCode, 1);
    }
};

// The tool runs as a child process, and this QCoreApplication's event loop serves StandInHost
// while runCtl waits.
QTEST_GUILESS_MAIN(TestCtlProgram)
#include "tst_ctl_program.moc"
