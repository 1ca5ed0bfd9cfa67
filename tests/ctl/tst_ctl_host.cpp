// tessavine-ctl against the real client started hidden (-autostart) on a copy of the bundled lab, with its own
// runtime, application and XDG folders: every command and its errors, and what reached the lab's devices, read
// back with the lab tool.
#include "support/lab_copy.h"
#include "support/tool_run.h"
#include "tone_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <signal.h>
#include <sndfile.h>
#include <sys/socket.h>

namespace {

// The property of the M100's DPI stage 2 (its block "Dpi1"), and of the button its configuration calls 16.
const char* const dpiStage2 = "property 44 ";
// Each prefix ends in a space so that the startsWith test in mouseProperty matches only this
// property number and not a longer one such as property 160.
const char* const button16 = "property 16 ";

// The process at the other end of a connection to the socket (0 when none answers): the client to end when a test
// fails before it could ask it to quit.
qint64 peerPid(const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // With no listener this returns 0 after one second instead of failing, so cleanupTestCase can
    // call it when no client may be left.
    if (!socket.waitForConnected(1000))
        return 0;
    // SO_PEERCRED on the Unix-domain socket under the QLocalSocket gives the process that owned
    // the listening end when it connected. The pid therefore names whichever client answers at the
    // path, whether this test started it or tessavine-ctl --start did.
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return 0;
    return credentials.pid;
}

} // namespace

// One lab copy, one temporary home and one client are shared by all slots, which QtTest runs in
// declaration order. A slot can see what earlier ones wrote to the devices, and startsTheClient
// must stay last because it ends m_host.
class TestCtlHost : public QObject {
    Q_OBJECT
private:
    // The lab copy whose devices the client drives; labTool reads their state back for the checks.
    support::LabCopy m_lab;
    // Root of the private XDG and runtime folders and of the strokes and effects files.
    QTemporaryDir m_home;
    // Null after startsTheClient resets it; cleanupTestCase then finds the remaining client by
    // peerPid instead.
    std::unique_ptr<QProcess> m_host;

    QString runtimeDir() const { return m_home.filePath("run"); }
    // environment() points XDG_RUNTIME_DIR at runtimeDir(), so the client and every tessavine-ctl
    // run meet at this one path.
    QString socketPath() const { return runtimeDir() + "/tessavine/host"; }

    // Built anew for each process, so the client, every tessavine-ctl run and any client that
    // --start launches see the same private folders. Each XDG variable maps to a lowercase folder
    // of its own name, e.g. XDG_CONFIG_HOME to <home>/xdg_config_home.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME" })
            environment.insert(name, m_home.filePath(QString::fromLatin1(name).toLower()));
        environment.insert("XDG_RUNTIME_DIR", runtimeDir());
        environment.insert("TMPDIR", m_lab.appDir());
        environment.insert("TESSAVINE_LAB", m_lab.lab());
        // The browser engine's sandbox needs user namespaces, which containers often deny.
        environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return environment;
    }

    // Each call opens a fresh connection; it is used both to wait for the client to come up and to
    // wait for it to go away.
    bool hostListens() const
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        return socket.waitForConnected(1000);
    }

    // Every run gets the test's environment, so the tool looks for the socket in the private
    // runtime folder and not in the user's real one.
    support::ToolRun ctl(const QStringList& arguments) const
    {
        return support::runTool(support::binary("tessavine-ctl"), arguments, {}, environment(), 120000);
    }

    // The lab tool's line for one property of the mouse ("" when it holds none).
    QString mouseProperty(const char* prefix) const
    {
        // Lines are compared trimmed, so indentation in the lab tool's output does not matter; the
        // first matching line wins.
        for (const QString& line : m_lab.labTool({ "show", "mouse" }).split('\n')) {
            if (line.trimmed().startsWith(QLatin1String(prefix)))
                return line.trimmed();
        }
        return {};
    }

    // Sends one request line straight to the host and returns its reply's text (what no command of
    // tessavine-ctl does, such as saving a profile).
    QString askHost(const QByteArray& request) const
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(5000))
            return "(not connected)";
        // On this fresh connection the request is the first, so its reply is the line that starts
        // with request 1. Other lines, such as events the host sends first, are skipped.
        socket.write(request + '\n');
        QByteArray line;
        // Each round drains every complete line; a partial line stays buffered because canReadLine
        // is false. The wait ends after 60 seconds with nothing new.
        while (!line.endsWith('\n') && socket.waitForReadyRead(60000)) {
            while (socket.canReadLine()) {
                line = socket.readLine();
                if (line.startsWith("{\"request\":1,"))
                    return QJsonDocument::fromJson(line).object().value("text").toString();
            }
            // Clearing after a skipped line that ends in a newline keeps the loop condition true,
            // so an event line alone does not end the wait.
            line.clear();
        }
        return "(no reply)";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_lab.isValid());
        // The runtime folder is made owner-only, the mode XDG_RUNTIME_DIR is expected to have.
        QVERIFY(QDir().mkpath(runtimeDir()));
        QVERIFY(QFile::setPermissions(
            runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // A stroke far in the future keeps the input lab's replay, and with it game mode, running.
        QFile strokes(m_home.filePath("strokes.jsonl"));
        QVERIFY(strokes.open(QIODevice::WriteOnly));
        strokes.write("{\"at\":3600000,\"device\":1,\"code\":16,\"state\":0}\n");
        strokes.close();

        // No client runs yet: the tool says so.
        const support::ToolRun alone = ctl({ "list" });
        QCOMPARE(alone.exitCode, 1);
        QVERIFY2(alone.errText().contains("tessavine is not running (start it, or use --start)"), alone.err);

        // The client's standard output is discarded, while its error output reaches the test log.
        m_host = std::make_unique<QProcess>();
        m_host->setProcessEnvironment(environment());
        m_host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_host->setStandardOutputFile(QProcess::nullDevice());
        m_host->start(support::binary("tessavine"),
            { "-autostart", "--app-dir", m_lab.appDir(), "--lab", m_lab.lab(), "--input-source",
                "script:" + strokes.fileName(), "--input-log", m_home.filePath("effects.jsonl") });
        QVERIFY(m_host->waitForStarted());
        // Waits up to 120 seconds for the socket to accept, but stops early if the process exits,
        // so a crash fails on the next line with a message rather than by timeout.
        QTRY_VERIFY_WITH_TIMEOUT(hostListens() || m_host->state() != QProcess::Running, 120000);
        QVERIFY2(m_host->state() == QProcess::Running, "the client ended before it listened");
    }

    // startsTheClient calls this directly while m_host is still set, and QtTest calls it again at
    // the end with m_host null.
    void cleanupTestCase()
    {
        if (!m_host) {
            // A client --start started and the test could not end: end it by its process id.
            if (const qint64 pid = peerPid(socketPath()); pid > 0)
                ::kill(pid_t(pid), SIGTERM);
            return;
        }
        // SIGTERM first, so the client can shut down; it is killed only after 60 seconds without
        // finishing.
        m_host->terminate();
        if (!m_host->waitForFinished(60000)) {
            m_host->kill();
            m_host->waitForFinished();
        }
    }

    void list()
    {
        const support::ToolRun run = ctl({ "list" });
        QCOMPARE(run.errText(), QString());
        // One line per device, with two spaces between the model and "serial", and the firmware
        // number last.
        QCOMPARE(run.outText(),
            QString("TSV-KEYBD-K200  serial K200-000001, firmware 11\n"
                    "TSV-MOUSE-M050  serial M050-000042, firmware 10\n"
                    "TSV-MOUSE-M100  serial M100-000001, firmware 11\n"));
        QCOMPARE(run.exitCode, 0);

        const support::ToolRun json = ctl({ "--json", "list" });
        QCOMPARE(json.exitCode, 0);
        const QJsonArray devices = QJsonDocument::fromJson(json.out).array();
        QCOMPARE(devices.size(), 3);
        // The JSON form is an array of device objects, whose third entry is the M100 with its
        // serial under Sn.
        QCOMPARE(devices.at(2).toObject().value("Sn").toString(), QString("M100-000001"));
    }

    void get()
    {
        // Names match by part and regardless of case: "m100" and "K200" each find their one
        // device.
        const support::ToolRun run = ctl({ "get", "m100" });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.outText().startsWith("TSV-MOUSE-M100 (configuration "), run.out);
        QVERIFY2(run.outText().contains("\n  DPI stages: 1: 400, 2: 800, 3: 1600, 4: 3200, 5: 6400\n"), run.out);
        QVERIFY2(run.outText().contains("\n  mode 1:\n    button "), run.out);

        const support::ToolRun json = ctl({ "--json", "get", "K200" });
        QCOMPARE(json.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(json.out).object().value("Version").toString(), QString("TSV-KEYBD-K200"));
    }

    void setDpi()
    {
        const support::ToolRun run = ctl({ "set", "m100", "dpi", "2", "1600" });
        QCOMPARE(run.errText(), QString());
        QCOMPARE(run.outText(), QString("DPI stage 2 of TSV-MOUSE-M100 is now 1600.\n"));
        QCOMPARE(run.exitCode, 0);
        // 1600 / 50 = 0x20, for x and y.
        QCOMPARE(mouseProperty(dpiStage2), QString("property 44 01,20,00,20,00"));
        // Stage 3 still reads 1600, so only stage 2 changed.
        QVERIFY(ctl({ "get", "m100" }).outText().contains("DPI stages: 1: 400, 2: 1600, 3: 1600"));

        const support::ToolRun json = ctl({ "--json", "set", "TSV-MOUSE-M100", "dpi", "2", "2400" });
        QCOMPARE(json.exitCode, 0);
        QCOMPARE(json.outText(),
            QString(R"({"Dpi":2400,"Stage":2,"Version":"TSV-MOUSE-M100"})"
                    "\n"));
        // 2400 / 50 = 48 = 0x30, again written for x and y; the device was named by its full model
        // this time.
        QCOMPARE(mouseProperty(dpiStage2), QString("property 44 01,30,00,30,00"));
    }

    void setButton()
    {
        const support::ToolRun run = ctl({ "set", "m100", "button", "1", "16", "DPI+" });
        QCOMPARE(run.errText(), QString());
        // Only the start and end are checked, so the wording between the button number and "of
        // mode 1" is left open.
        QVERIFY2(run.outText().startsWith("Button 16 ")
                && run.outText().endsWith(" of mode 1 of TSV-MOUSE-M100 now does DPI+.\n"),
            run.out);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(mouseProperty(button16), QString("property 16 01,00,00,00,00,00,00,00,00,00,00,01,21,00,00"));

        // A key combination: the client reads back what it wrote as the same combination.
        const support::ToolRun keys = ctl({ "set", "m100", "button", "1", "16", "Ctrl+C" });
        QCOMPARE(keys.exitCode, 0);
        // Buttons carry Mode and TaskIndex as strings, so button 16 of mode 1 is found by string
        // values.
        const QJsonObject settings = QJsonDocument::fromJson(ctl({ "--json", "get", "m100" }).out).object();
        bool found = false;
        for (const QJsonValue& value : settings.value("Buttons").toArray()) {
            const QJsonObject button = value.toObject();
            if (button.value("Mode").toString() == "1" && button.value("TaskIndex").toString() == "16") {
                QCOMPARE(button.value("Task").toString(), QString("Ctrl+C"));
                QCOMPARE(button.value("TaskType").toString(), QString("HOTKEY"));
                found = true;
            }
        }
        // found makes sure the loop matched a button, since otherwise no QCOMPARE inside it would
        // have run.
        QVERIFY(found);
    }

    // Errors of the device commands: nothing reaches the device.
    void deviceErrors_data()
    {
        // Exit status 1 marks errors about the attached devices, and 2 marks a value that is not
        // valid, such as an unknown function or a DPI that is not a multiple of 50 (1610 / 50 =
        // 32.2).
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("no such stage") << QStringList { "set", "m100", "dpi", "6", "800" } << 1
                                       << "tessavine-ctl: TSV-MOUSE-M100 has DPI stages 1 to 5, no stage 6\n";
        QTest::newRow("a keyboard has no DPI") << QStringList { "set", "k200", "dpi", "1", "800" } << 1
                                               << "tessavine-ctl: TSV-KEYBD-K200 has no DPI stages\n";
        QTest::newRow("no such device") << QStringList { "get", "M300" } << 1
                                        << "tessavine-ctl: no attached device matches \"M300\" (attached: "
                                           "TSV-KEYBD-K200, TSV-MOUSE-M050, TSV-MOUSE-M100)\n";
        QTest::newRow("ambiguous device") << QStringList { "set", "mouse", "dpi", "2", "800" } << 1
                                          << "tessavine-ctl: \"mouse\" matches more than one device: "
                                             "TSV-MOUSE-M050, TSV-MOUSE-M100; give more of its name\n";
        QTest::newRow("unknown function") << QStringList { "set", "m100", "button", "1", "16", "Teleport" } << 2
                                          << "tessavine-ctl: \"Teleport\" is neither a device function (such as "
                                             "DPI+) nor a key combination (such as Ctrl+C) tessavine knows\n";
        QTest::newRow("no such button") << QStringList { "set", "m100", "button", "1", "99", "DPI+" } << 1
                                        << "tessavine-ctl: TSV-MOUSE-M100 has no button 99 in mode 1\n";
        QTest::newRow("bad value") << QStringList { "set", "m100", "dpi", "2", "1610" } << 2
                                   << "tessavine-ctl: the DPI value is a multiple of 50 from 50 to 3276750, not "
                                      "\"1610\"\n";
    }
    void deviceErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        // The whole mouse and keyboard state is read before the run and compared after it. Any
        // write by the client fails the row, not only a write to the named property.
        const QString mouseBefore = m_lab.labTool({ "show", "mouse" });
        const QString keyboardBefore = m_lab.labTool({ "show", "keyboard" });
        const support::ToolRun run = ctl(arguments);
        QCOMPARE(run.errText(), err);
        QCOMPARE(run.outText(), QString());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(m_lab.labTool({ "show", "mouse" }), mouseBefore);
        QCOMPARE(m_lab.labTool({ "show", "keyboard" }), keyboardBefore);
    }

    void profile()
    {
        // Stage 2 at 1600 is saved as the profile Desk work through askHost. It is then set to 800
        // (800 / 50 = 0x10), so activating the profile has exactly one change to write back.
        QVERIFY(ctl({ "set", "m100", "dpi", "2", "1600" }).exitCode == 0);
        QCOMPARE(askHost(R"({"FuncName":"SaveProfile","Version":"TSV-MOUSE-M100","Name":"Desk work"})"),
            QString("SaveProfile success"));
        QVERIFY(ctl({ "set", "m100", "dpi", "2", "800" }).exitCode == 0);
        QCOMPARE(mouseProperty(dpiStage2), QString("property 44 01,10,00,10,00"));

        const support::ToolRun run = ctl({ "profile", "m100", "Desk work" });
        QCOMPARE(run.errText(), QString());
        QCOMPARE(run.outText(),
            QString("TSV-MOUSE-M100 now has the settings of its profile Desk work (1 change written).\n"));
        QCOMPARE(run.exitCode, 0);
        // Back to 0x20 = 1600 / 50, the saved value.
        QCOMPARE(mouseProperty(dpiStage2), QString("property 44 01,20,00,20,00"));

        // Games was never saved, so the host's failure text follows the tool's prefix, with exit
        // status 1.
        const support::ToolRun missing = ctl({ "profile", "m100", "Games" });
        QCOMPARE(missing.errText(),
            QString(
                "tessavine-ctl: tessavine could not activate the profile Games of TSV-MOUSE-M100: no profile Games\n"));
        QCOMPARE(missing.exitCode, 1);
    }

    void gameMode()
    {
        // The replay of strokes.jsonl keeps game mode running, so this turns it off from on.
        support::ToolRun run = ctl({ "game-mode", "off" });
        QCOMPARE(run.errText(), QString());
        QCOMPARE(run.outText(), QString("Game mode is off.\n"));
        QCOMPARE(run.exitCode, 0);

        // A mode number given while game mode is off only chooses the mode for the next time it is
        // turned on; "on" then reports mode 2.
        run = ctl({ "game-mode", "2" });
        QCOMPARE(run.outText(), QString("Game mode is off; game mode 2 is chosen for when it is on.\n"));

        run = ctl({ "game-mode", "on" });
        QCOMPARE(run.errText(), QString());
        QVERIFY2(run.outText().startsWith("Game mode is on, in game mode 2"), run.out);
        QCOMPARE(run.exitCode, 0);

        // "default" chooses the default mode, which the JSON reports as Mode -1 while On stays
        // true.
        run = ctl({ "--json", "game-mode", "default" });
        QCOMPARE(run.exitCode, 0);
        const QJsonObject state = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(state.value("On").toBool(), true);
        QCOMPARE(state.value("Mode").toInt(), -1);

        // With no argument the command reports the state; 36 is the length of the expected prefix.
        QCOMPARE(ctl({ "game-mode" }).outText().left(36), QString("Game mode is on, in its default mode"));
        // Leaves game mode off when the slot ends.
        QCOMPARE(ctl({ "game-mode", "off" }).outText(), QString("Game mode is off.\n"));
    }

    void music()
    {
        QVERIFY(QDir().mkpath(m_lab.path("music")));
        const QString tone = m_lab.path("music/tone.wav");
        // A 16-bit PCM WAV at 44100 Hz, written into the lab's music folder.
        QVERIFY(writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 30));

        // The file is named by a relative path, and the reply repeats it as it was given.
        support::ToolRun run = ctl({ "music", "play", "music/tone.wav" });
        QCOMPARE(run.errText(), QString());
        QCOMPARE(run.outText(), QString("Playing music/tone.wav.\n"));
        QCOMPARE(run.exitCode, 0);

        run = ctl({ "music", "pause" });
        // Only the start is checked, because the paused position depends on timing.
        QVERIFY2(run.outText().startsWith("Music paused at 00:"), run.out);
        QCOMPARE(run.exitCode, 0);

        run = ctl({ "--json", "music", "stop" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(run.out).object().value("State").toString(), QString("stopped"));

        // A file outside the application folder, and one that is missing, do not play.
        for (const QString& file : { tone, QString("music/none.wav") }) {
            run = ctl({ "music", "play", file });
            QCOMPARE(run.exitCode, 1);
            // Both are refused with exit status 1, and the error names the file as it was given.
            QVERIFY2(run.errText().startsWith("tessavine-ctl: tessavine does not play " + file), run.err);
        }
    }

    // The last: a client that ends leaves the tool saying so; --start starts a hidden one that answers.
    void startsTheClient()
    {
        // Ends the test's own client, then resets m_host so the final cleanupTestCase looks for a
        // client by peerPid instead.
        cleanupTestCase();
        m_host.reset();
        // The tool is checked only once the socket stops accepting connections, so it cannot reach
        // the client that is still closing.
        QTRY_VERIFY_WITH_TIMEOUT(!hostListens(), 30000);
        QCOMPARE(ctl({ "list" }).exitCode, 1);

        // --start launches a hidden client, then runs list against it.
        const support::ToolRun run = ctl({ "--start", "list" });
        QCOMPARE(run.errText(), QString());
        QVERIFY2(run.outText().contains("TSV-MOUSE-M100  serial M100-000001"), run.out);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(hostListens());
        // It is the running client now: a second --start starts nothing more and is answered the same.
        const qint64 started = peerPid(socketPath());
        QVERIFY(started > 0);
        QCOMPARE(ctl({ "--start", "game-mode" }).exitCode, 0);
        QCOMPARE(peerPid(socketPath()), started);
        // The test holds no process handle for this client, so it is asked to quit by request. If
        // it stays, cleanupTestCase ends it by its pid.
        askHost(R"({"FuncName":"CloseApp"})");
        QTRY_VERIFY_WITH_TIMEOUT(!hostListens(), 60000);
    }
};

// A QCoreApplication is enough: QLocalSocket and the QTRY waits need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestCtlHost)
#include "tst_ctl_host.moc"
