// Game mode of `tessavine --headless --input x11` on an X server: the "physical" keyboard is
// the server's own slave keyboard, played through XTest on that device; a second X client
// sees what the client lets through and what its macros play.
#include "../window/shell/desktop_session.h"
#include "support/console_run.h"
#include "x_physical_devices.h"
#include "x_receiver.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

namespace {

// X keycodes: evdev code + 8.
constexpr int KeycodeA = 38;
constexpr int KeycodeQ = 24;
constexpr int KeycodeF1 = 67;
constexpr int KeycodeF3 = 69;
constexpr int KeycodeEscape = 9;
constexpr int KeycodeLeftCtrl = 37;
constexpr int KeycodeRightCtrl = 105;

QString key(int scancode, const QString& type, const QString& value, int playType)
{
    return QStringLiteral("<key scancode=\"%1\" flag=\"0\" type=\"%2\" playtype=\"%3\" playcount=\"1\" "
                          "playdelay=\"0\"><v value=\"%4\"/></key>")
        .arg(scancode)
        .arg(type)
        .arg(playType)
        .arg(value.toHtmlEscaped());
}

QByteArray refresh(const QString& map)
{
    const QJsonObject request { { "FuncName", "RefreshVirtualDrive" }, { "VirtualStr", "<map>" + map + "</map>" } };
    return support::requestText(request).toUtf8() + '\n';
}

} // namespace

class TestX11GameMode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A server of its own: no other test (nor a client of another test) takes its keyboard.
        QString why;
        if (!m_session.startServer(&why, "offscreen"))
            QSKIP(qPrintable(why));
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("TESSAVINE_BIN_DIR") + "/tessavine"));
    }

    void init()
    {
        m_receiver = std::make_unique<XReceiver>();
        QVERIFY(m_receiver->start());
        m_physical = std::make_unique<XPhysicalDevices>();
        QVERIFY(m_physical->open());
        QVERIFY(!m_physical->keyboardGrabbed());
    }

    void cleanup()
    {
        // A failure says what the client said, and how it ended if it did.
        if (QTest::currentTestFailed() && m_console) {
            if (m_console->state() == QProcess::NotRunning)
                qWarning("client ended: exit status %d, code %d", int(m_console->exitStatus()), m_console->exitCode());
            qWarning().noquote() << "client output:" << m_output + m_console->readAllStandardOutput();
            qWarning().noquote() << "client errors:" << m_console->readAllStandardError();
            QFile log(m_dir.filePath("app.log"));
            if (log.open(QIODevice::ReadOnly))
                qWarning().noquote() << "client log:" << log.readAll().right(4000);
        }
        if (m_console && m_console->state() != QProcess::NotRunning) {
            m_console->kill();
            m_console->waitForFinished();
        }
        m_console.reset();
        m_output.clear();
        m_physical.reset();
        m_receiver.reset();
    }

    void remappedKeyPlaysItsMacroAndModeKeysSwitch()
    {
        startConsole(key(30, "Keyboard", "b", 1));
        // Held until the macro has pressed B: a release stops the press's macro first.
        m_physical->key(KeycodeA, true);
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) { return events.contains("press b"); }),
            qPrintable(m_receiver->events.join(", ")));
        m_physical->key(KeycodeA, false);
        m_physical->key(KeycodeQ, true);
        m_physical->key(KeycodeQ, false);
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) {
            return events.contains("release b") && events.contains("release q");
        }),
            qPrintable(m_receiver->events.join(", ")));
        QVERIFY(!m_receiver->events.contains("press a"));

        m_physical->key(KeycodeF3, true);
        m_physical->key(KeycodeF3, false);
        QVERIFY(support::waitForOutput(*m_console, m_output, "SwitchMode(\\\"1\\\")"));
        m_physical->key(KeycodeF1, true);
        m_physical->key(KeycodeF1, false);
        QVERIFY(support::waitForOutput(*m_console, m_output, "SwitchMode(\\\"-1\\\")"));
        QVERIFY(!m_receiver->events.contains("press F3"));

        m_console->closeWriteChannel();
        QVERIFY(m_console->waitForFinished(60000));
        QCOMPARE(m_console->exitCode(), 0);
        QVERIFY(!m_physical->keyboardGrabbed());
        QVERIFY(!m_receiver->anythingHeld());
    }

    // Killed while a macro holds a key and a passed-through key is held: both are released,
    // and the keyboard is free again.
    void signalReleasesEverything_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGSEGV") << int(SIGSEGV);
    }
    void signalReleasesEverything()
    {
        QFETCH(int, signal);
        startConsole(key(30, "macro", QStringLiteral(u"键盘按下(b)延迟(60000)键盘弹起(b)"), 2));
        m_physical->key(KeycodeA, true);
        m_physical->key(KeycodeA, false);
        m_physical->key(KeycodeQ, true);
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) {
            return events.contains("press b") && events.contains("press q");
        }),
            qPrintable(m_receiver->events.join(", ")));
        QVERIFY(m_receiver->anythingHeld());

        ::kill(pid_t(m_console->processId()), signal);
        QVERIFY(m_console->waitForFinished(60000));
        QCOMPARE(m_console->exitStatus(), QProcess::CrashExit);
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) {
            return events.contains("release b") && events.contains("release q");
        }),
            qPrintable(m_receiver->events.join(", ")));
        QVERIFY(!m_physical->keyboardGrabbed());
        m_physical->key(KeycodeQ, false);
        QVERIFY(!m_receiver->anythingHeld());
    }

    void panicChordLetsTheKeyboardGo()
    {
        startConsole(key(30, "Keyboard", "b", 1));
        m_physical->key(KeycodeLeftCtrl, true);
        m_physical->key(KeycodeRightCtrl, true);
        m_physical->key(KeycodeEscape, true);
        QVERIFY(waitForKeyboardGrabbed(false));
        QVERIFY(m_console->state() == QProcess::Running);
        m_physical->key(KeycodeEscape, false);
        m_physical->key(KeycodeRightCtrl, false);
        m_physical->key(KeycodeLeftCtrl, false);
        // The map no longer applies: A passes as A.
        m_physical->key(KeycodeA, true);
        m_physical->key(KeycodeA, false);
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) { return events.contains("release a"); }),
            qPrintable(m_receiver->events.join(", ")));
        QVERIFY(!m_receiver->events.contains("press b"));
        QVERIFY(!m_receiver->events.contains("press Escape"));
        m_console->closeWriteChannel();
        QVERIFY(m_console->waitForFinished(60000));
        QVERIFY(!m_receiver->anythingHeld());
    }

    // Game mode turned off from the page lets the keyboard go (A passes as A); turned on again, the keyboard
    // is taken anew and the map applies; the page hears both, naming the keyboard held.
    void pageTurnsGameModeOffAndOn()
    {
        startConsole(key(30, "Keyboard", "b", 1));
        m_console->write("{\"FuncName\":\"SetGameMode\",\"On\":false}\n");
        QVERIFY(support::waitForOutput(*m_console, m_output, "{\"request\":3,\"reply\":\"success\""));
        QVERIFY(!m_physical->keyboardGrabbed());
        m_physical->key(KeycodeA, true);
        m_physical->key(KeycodeA, false);
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) { return events.contains("release a"); }),
            qPrintable(m_receiver->events.join(", ")));
        QVERIFY(!m_receiver->events.contains("press b"));

        m_console->write("{\"FuncName\":\"SetGameMode\",\"On\":true}\n");
        QVERIFY(support::waitForOutput(*m_console, m_output, "{\"request\":4,\"reply\":\"success\""));
        QVERIFY(waitForKeyboardGrabbed(true));
        m_console->write("{\"FuncName\":\"GetGameMode\"}\n");
        QVERIFY(support::waitForOutput(*m_console, m_output, "{\"request\":5,"));
        QVERIFY2(m_output.mid(m_output.indexOf("{\"request\":5,")).contains("Xvfb keyboard"), m_output.constData());
        m_physical->key(KeycodeA, true);
        QVERIFY2(m_receiver->waitFor([](const QStringList& events) { return events.contains("press b"); }),
            qPrintable(m_receiver->events.join(", ")));
        m_physical->key(KeycodeA, false);
        QVERIFY(m_output.contains("GameModeChanged"));

        m_console->closeWriteChannel();
        QVERIFY(m_console->waitForFinished(60000));
        QCOMPARE(m_console->exitCode(), 0);
        QVERIFY(!m_physical->keyboardGrabbed());
        QVERIFY(!m_receiver->anythingHeld());
    }

private:
    void startConsole(const QString& map)
    {
        support::ConsoleOptions options;
        options.appDir = m_dir.path();
        options.extraArguments = QStringList { "--input", "x11" };
        m_console = support::startConsole(options);
        QVERIFY(m_console);
        m_console->write(refresh(map));
        m_console->write("{\"FuncName\":\"GetVirtualDeviceStatus\"}\n");
        QVERIFY(support::waitForOutput(*m_console, m_output, "RefreshVirtualDrive success!"));
        QVERIFY(support::waitForOutput(*m_console, m_output, "\"request\":2,\"reply\":\"success\""));
        QVERIFY(waitForKeyboardGrabbed(true));
    }

    // Probes only every quarter second: each probe holds the keyboard for a moment, and the filter's own
    // grab retries, at a shorter period, could otherwise meet a probe at every attempt. The wait runs the
    // event loop, so the console's output is read meanwhile and never blocks it.
    bool waitForKeyboardGrabbed(bool grabbed)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_physical->keyboardGrabbed() != grabbed) {
            if (timer.elapsed() > 20000)
                return false;
            QTest::qWait(250);
        }
        return true;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<XReceiver> m_receiver;
    std::unique_ptr<XPhysicalDevices> m_physical;
    std::unique_ptr<QProcess> m_console;
    QByteArray m_output;
    DesktopSession m_session;
};

QTEST_GUILESS_MAIN(TestX11GameMode)
#include "tst_x11_game_mode.moc"
