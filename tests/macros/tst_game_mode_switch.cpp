// Game mode on and off, its mode, and what the pages hear: "GetGameMode", "SetGameMode" and the
// event "GameModeChanged", on fakes. Off, no device is taken; every way out of game mode (the
// page, the panic chord, the input ending) says so once.
#include "game_mode_fakes.h"
#include "macros/commands/virtual_drive_commands.h"
#include "platform/fake/fake_notifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

InputStroke key(int code, int state)
{
    InputStroke stroke;
    stroke.device = 1;
    stroke.code = quint16(code);
    stroke.state = quint16(state);
    return stroke;
}

QJsonObject state(bool on, int mode, const QStringList& devices)
{
    return QJsonObject { { "On", on }, { "Mode", mode }, { "Devices", QJsonArray::fromStringList(devices) } };
}

const QStringList BothDevices { QStringLiteral("fake keyboard"), QStringLiteral("fake mouse") };

// Game mode on fakes with its page commands; every event they raise is kept.
struct Commands : GameModeOnFakes {
    FakeNotifier notifier;
    VirtualDriveCommands commands { gameMode, &notifier };
    QList<QPair<QString, QVariantList>> events;

    Commands()
    {
        QObject::connect(&commands, &VirtualDriveCommands::hostEvent,
            [this](const QString& name, const QVariantList& args) { events.append({ name, args }); });
    }
    ~Commands() { gameMode.stop(); }

    // Starts game mode and waits until it holds both devices and has said so.
    bool startOn()
    {
        gameMode.start();
        return QTest::qWaitFor([this] { return lastState() == state(true, -1, BothDevices); });
    }

    // The reply to a request: "success: text" or "failure: text".
    QString call(void (VirtualDriveCommands::*command)(const QJsonObject&, ReplyFn), const QJsonObject& request)
    {
        QString answer = QStringLiteral("(no reply)");
        (commands.*command)(request, [&answer](bool success, const QString& text) {
            answer = (success ? QStringLiteral("success: ") : QStringLiteral("failure: ")) + text;
        });
        return answer;
    }

    QList<QJsonObject> states() const
    {
        QList<QJsonObject> out;
        for (const auto& event : events) {
            if (event.first == QLatin1String("GameModeChanged"))
                out.append(QJsonDocument::fromJson(event.second.value(0).toString().toUtf8()).object());
        }
        return out;
    }
    QJsonObject lastState() const { return states().isEmpty() ? QJsonObject() : states().last(); }
    QStringList browserMessages() const
    {
        QStringList out;
        for (const auto& event : events) {
            if (event.first == QLatin1String("OnBrowserMsg"))
                out.append(event.second.value(0).toString());
        }
        return out;
    }
};

QString text(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

Q_DECLARE_METATYPE(InputStroke)

class TestGameModeSwitch : public QObject {
    Q_OBJECT
private slots:
    void startsOnHoldingTheDevices()
    {
        Commands c;
        QVERIFY(c.startOn());
        QVERIFY(c.input.isOpen());
        QCOMPARE(c.call(&VirtualDriveCommands::GetGameMode, {}),
            "success: " + text(state(true, -1, BothDevices)));
    }

    // From game mode on with both devices: a request, its reply, and the state the pages heard after it.
    void setGameMode_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QJsonObject>("after");
        QTest::addColumn<bool>("open"); // the filter holds the devices
        QTest::addColumn<QStringList>("browserMessages");
        QTest::addColumn<int>("told"); // how many "GameModeChanged" events: one per change

        const QJsonObject on = state(true, -1, BothDevices);
        QTest::newRow("off") << QJsonObject { { "On", false } } << state(false, -1, {}) << false << QStringList() << 1;
        QTest::newRow("off as text") << QJsonObject { { "On", "false" } } << state(false, -1, {}) << false
                                     << QStringList() << 1;
        QTest::newRow("on while on") << QJsonObject { { "On", true } } << on << true << QStringList() << 0;
        QTest::newRow("game mode 2") << QJsonObject { { "Mode", 1 } } << state(true, 1, BothDevices) << true
                                     << QStringList { "SwitchMode(\"1\")" } << 1;
        QTest::newRow("mode as text") << QJsonObject { { "Mode", "2" } } << state(true, 2, BothDevices) << true
                                      << QStringList { "SwitchMode(\"2\")" } << 1;
        QTest::newRow("the default mode, again") << QJsonObject { { "Mode", -1 } } << on << true
                                                 << QStringList { "SwitchMode(\"-1\")" } << 0;
        QTest::newRow("off and a mode") << QJsonObject { { "On", false }, { "Mode", 0 } } << state(false, 0, {})
                                        << false << QStringList { "SwitchMode(\"0\")" } << 2;
    }
    void setGameMode()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QJsonObject, after);
        QFETCH(bool, open);
        QFETCH(QStringList, browserMessages);
        QFETCH(int, told);
        Commands c;
        QVERIFY(c.startOn());
        const int heard = c.states().size();
        QCOMPARE(c.call(&VirtualDriveCommands::SetGameMode, request), "success: " + text(after));
        QCOMPARE(c.input.isOpen(), open);
        QCOMPARE(c.browserMessages(), browserMessages);
        QCOMPARE(c.states().size(), heard + told);
        QCOMPARE(c.lastState(), told ? after : state(true, -1, BothDevices));
        // Nothing more follows once the filter's own news is in.
        QCoreApplication::processEvents();
        QCOMPARE(c.states().size(), heard + told);
    }

    void setGameModeRefusesWhatItCannotRead_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::newRow("nothing") << QJsonObject {};
        QTest::newRow("mode too high") << QJsonObject { { "Mode", 3 } };
        QTest::newRow("mode too low") << QJsonObject { { "Mode", -2 } };
        QTest::newRow("mode not a number") << QJsonObject { { "Mode", "two" } };
        QTest::newRow("on not a switch") << QJsonObject { { "On", "maybe" } };
    }
    void setGameModeRefusesWhatItCannotRead()
    {
        QFETCH(QJsonObject, request);
        Commands c;
        QVERIFY(c.startOn());
        const int heard = c.states().size();
        QVERIFY(c.call(&VirtualDriveCommands::SetGameMode, request).startsWith(QLatin1String("failure: SetGameMode")));
        QCOMPARE(c.call(&VirtualDriveCommands::GetGameMode, {}), "success: " + text(state(true, -1, BothDevices)));
        QCOMPARE(c.states().size(), heard);
        QVERIFY(c.input.isOpen());
    }

    // Off and on again: the devices are let go, then taken anew, and the map still applies.
    void offAndOnAgainTakesTheDevicesAnew()
    {
        Commands c;
        QVERIFY(c.startOn());
        QVERIFY(c.gameMode.loadVirtualMap(QStringLiteral(
            "<map><key scancode=\"30\" flag=\"0\" type=\"Keyboard\" playtype=\"1\" playcount=\"1\"><v value=\"b\"/></key></map>")));
        QVERIFY(c.gameMode.setOn(false));
        QVERIFY(!c.input.isOpen());
        QVERIFY(c.gameMode.setOn(true));
        QTRY_COMPARE(c.lastState(), state(true, -1, BothDevices));
        c.input.pushStroke(key(30, 0));
        c.input.pushStroke(key(16, 0));
        // A is taken by the map, Q passes.
        QTRY_COMPARE(c.input.writtenStrokes(), QVector<InputStroke> { key(16, 0) });
        QTRY_VERIFY(!c.device.writtenReports().isEmpty());
    }

    // Every way the filter ends by itself turns game mode off, and the pages hear it once.
    void endsByItselfAndSaysSo_data()
    {
        QTest::addColumn<QVector<InputStroke>>("strokes");
        QTest::addColumn<bool>("endInput"); // the fake's input stays ended: on again, it ends at once
        QTest::newRow("panic chord") << QVector<InputStroke> { key(29, 0), key(29, 2), key(1, 0) } << false;
        QTest::newRow("input ended") << QVector<InputStroke> {} << true;
    }
    void endsByItselfAndSaysSo()
    {
        QFETCH(QVector<InputStroke>, strokes);
        QFETCH(bool, endInput);
        Commands c;
        QVERIFY(c.startOn());
        for (const InputStroke& stroke : strokes)
            c.input.pushStroke(stroke);
        if (endInput)
            c.input.endInput();
        QTRY_COMPARE(c.lastState(), state(false, -1, {}));
        QVERIFY(!c.input.isOpen());
        QVERIFY(c.gameMode.isSettled());
        QCOMPARE(c.states().count(state(false, -1, {})), 1);
        if (endInput)
            return;
        // And it can be turned on again.
        QCOMPARE(c.call(&VirtualDriveCommands::SetGameMode, { { "On", true } }).left(8), QStringLiteral("success:"));
        QTRY_COMPARE(c.lastState(), state(true, -1, BothDevices));
    }

    // A mode key does what "SetGameMode" with a mode does: the balloon, SwitchMode, and the new state.
    void modeKeySwitchesAndSaysSo()
    {
        Commands c;
        QVERIFY(c.startOn());
        c.input.pushStroke(key(61, 0));
        c.input.pushStroke(key(61, 1));
        QTRY_COMPARE(c.lastState(), state(true, 1, BothDevices));
        QCOMPARE(c.browserMessages(), QStringList { "SwitchMode(\"1\")" });
        QCOMPARE(c.notifier.messages(), QStringList { QStringLiteral("游戏模式2") });
        QCOMPARE(c.gameMode.mode(), 1);
    }

    void deviceLostIsTold()
    {
        Commands c;
        QVERIFY(c.startOn());
        c.input.loseDevice(QStringLiteral("fake mouse"));
        QTRY_COMPARE(c.lastState(), state(true, -1, { QStringLiteral("fake keyboard") }));
    }

    // The person's on/off choice is kept for the next start; what turned game mode off by itself is not.
    void theChoiceIsKept_data()
    {
        // The choice file's contents before; "(none)": no file; "(fifo)": a FIFO no one writes.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("no file: on") << QByteArray("(none)") << true;
        QTest::newRow("off") << QByteArray("{\"On\":false}") << false;
        QTest::newRow("on") << QByteArray("{\"On\":true}") << true;
        QTest::newRow("not JSON: on") << QByteArray("off") << true;
        QTest::newRow("not a bool: on") << QByteArray("{\"On\":\"false\"}") << true;
        QTest::newRow("a FIFO: on, without waiting for a writer") << QByteArray("(fifo)") << true;
    }
    void theChoiceIsKept()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, remembered);
        QTemporaryDir dir;
        const QString path = dir.filePath("gamemode.json");
        if (file == "(fifo)") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (file != "(none)") {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        QCOMPARE(VirtualDriveCommands::rememberedOn(path), remembered);

        GameModeOnFakes fakes;
        VirtualDriveCommands commands(fakes.gameMode, nullptr, path);
        fakes.gameMode.start(remembered);
        QCOMPARE(fakes.gameMode.isOn(), remembered);
        QVERIFY(commands.turn(!remembered));
        QCOMPARE(VirtualDriveCommands::rememberedOn(path), !remembered);
        // The panic chord turns it off, but the person's choice stays as it was.
        if (!remembered) {
            QTRY_VERIFY(fakes.input.isOpen());
            for (const InputStroke& stroke : { key(29, 0), key(29, 2), key(1, 0) })
                fakes.input.pushStroke(stroke);
            QTRY_VERIFY(!fakes.gameMode.isOn());
            QVERIFY(VirtualDriveCommands::rememberedOn(path));
        }
        fakes.gameMode.stop();
    }

    void cannotTurnOnWithoutTheVirtualDevice()
    {
        Commands c;
        c.device.setOpenable(false);
        c.gameMode.start();
        QVERIFY(!c.gameMode.isOn());
        QVERIFY(!c.input.isOpen());
        QVERIFY(c.call(&VirtualDriveCommands::SetGameMode, { { "On", true } })
                    .startsWith(QLatin1String("failure: SetGameMode failed")));
        QCOMPARE(c.call(&VirtualDriveCommands::GetGameMode, {}), "success: " + text(state(false, -1, {})));
        // Off is always possible.
        QCOMPARE(c.call(&VirtualDriveCommands::SetGameMode, { { "On", false } }),
            "success: " + text(state(false, -1, {})));
    }
};

QTEST_GUILESS_MAIN(TestGameModeSwitch)
#include "tst_game_mode_switch.moc"
