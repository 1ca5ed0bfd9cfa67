// The command-line client's pure parts: arguments to invocations, the host's lines, choosing a device, reading a
// function against the function map, and whole conversations (the requests sent and the texts printed) against
// scripted replies.
#include "ctl_arguments.h"
#include "ctl_conversation.h"
#include "ctl_devices.h"
#include "ctl_protocol.h"
#include "ctl_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

using ctl::Invocation;
using Command = Invocation::Command;

// Serializes a JSON value to one line, so tests can compare requests as text. QJsonObject keeps
// its keys sorted, so two objects built in different orders still give the same string, and a
// failed QCOMPARE prints a readable difference.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The array form of the one-line serializer, used to build the host's device list from device
// objects.
QString compact(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A reply line of the host.
QByteArray reply(bool success, const QString& text, int request = 1)
{
    // The "code" member is always 0 and "request" defaults to 1. Every scripted exchange below
    // uses that default, so the conversations accept a reply numbered 1 for each of their
    // requests.
    return QJsonDocument(QJsonObject { { "request", request }, { "reply", success ? "success" : "failure" },
                             { "code", 0 }, { "text", text } })
        .toJson(QJsonDocument::Compact);
}

// Builds one entry of the host's device list. DevicePath is derived from the version, so each
// entry has a distinct path; LastVersionNum carries the firmware text shown by describeDevices.
QJsonObject device(const QString& version, const QString& serial, const QString& firmware)
{
    return { { "DevicePath", "\\\\?\\hid#" + version }, { "KRVersion", "TSV" }, { "LastVersionNum", firmware },
        { "Sn", serial }, { "Version", version } };
}

// The lab's three devices, as the host lists them.
QString labList()
{
    // The order here is the order describeDevices prints and the order chooseDevice lists in its
    // ambiguity and no-match errors. It has two mice, so a part such as "mouse" is ambiguous while
    // "m100" is not.
    return compact(QJsonArray { device("TSV-KEYBD-K200", "K200-000001", "11"),
        device("TSV-MOUSE-M050", "M050-000042", "10"), device("TSV-MOUSE-M100", "M100-000001", "11") });
}

QList<ctl::ListedDevice> labDevices()
{
    // Runs the list through the same reader the client uses, so these keys are exactly what
    // chooseDevice is given in the tests.
    return *ctl::readDeviceList(labList());
}

// A mouse's settings: three DPI stages, one other block, two buttons in mode 1 and one in mode 2.
QJsonObject mouseSettings()
{
    // A data block as the host reports it: Name, Index and Length are strings even when numeric,
    // and the value sits under the member DrviceDataCode, spelled as the request side also spells
    // it.
    const auto block = [](const char* name, const char* index, const char* length, const char* value) {
        return QJsonObject { { "Name", name }, { "Index", index }, { "Length", length }, { "DrviceDataCode", value },
            { "source", "device" } };
    };
    // A stored button. The Play* and PointTo values here are the ones the CustomButton requests
    // further down are expected to send back unchanged.
    const auto button = [](const char* mode, const char* index, const char* name, const char* task, const char* type) {
        return QJsonObject { { "Mode", mode }, { "TaskIndex", index }, { "Name", name }, { "Task", task },
            { "TaskType", type }, { "PlayCount", "1" }, { "PlayDelay", "0" }, { "PlayType", "1" }, { "PointTo", "" },
            { "source", "device" } };
    };
    // Sn, Firmware and Profile are wrapped as {value, source} objects, not bare strings. CurDpi
    // comes first in Blocks, so Dpi1 sits at array position 2. Button 16 exists in both modes,
    // while button 13 exists only in mode 1.
    return { { "Version", "TSV-MOUSE-M100" }, { "Configuration", "TM601" },
        { "Sn", QJsonObject { { "value", "M100-000001" }, { "source", "device" } } },
        { "Firmware", QJsonObject { { "value", "11" }, { "source", "device" } } },
        { "Profile", QJsonObject { { "value", "Office" }, { "source", "store" } } },
        { "Blocks",
            QJsonArray { block("CurDpi", "42", "1", "01"), block("Dpi0", "43", "5", "400"),
                block("Dpi1", "44", "5", "800"), block("Dpi2", "45", "5", "1600") } },
        { "Buttons",
            QJsonArray { button("1", "13", "中键", "Ctrl+Shift+V", "HOTKEY"),
                button("1", "16", "DPI键", "DPI+", "MOUSE"), button("2", "16", "DPI键", "", "DISABLED") } } };
}

// A function map with two device functions, three keys, and a row that is neither.
QByteArray functionMap()
{
    // The map opens with a byte-order mark and an XML declaration, so readFunction must read past
    // both. The two device functions have four-byte codes. C, Ctrl and Shift are one-byte keys.
    // The row with the code 0x01 is the one that is neither.
    return QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Driver Name=\"map\" Version=\"D2.0\">\n"
                      "  <key Name=\"DPI+\" Task=\"DPI+\" Code=\"0x01,0x21,0x00,0x00\" Length=\"4\"/>\n"
                      "  <key Name=\"单击左键()\" Task=\"单击左键()\" Code=\"0x01,0x01,0x00,0x00\" Length=\"4\"/>\n"
                      "  <key Name=\"左键\" Task=\"左键\" Code=\"0x01\" Length=\"1\"/>\n"
                      "  <key Name=\"C\" Task=\"C\" Code=\"06\" Length=\"1\"/>\n"
                      "  <key Name=\"Ctrl\" Task=\"Ctrl\" Code=\"1\" Length=\"1\"/>\n"
                      "  <key Name=\"Shift\" Task=\"Shift\" Code=\"2\" Length=\"1\"/>\n"
                      "</Driver>\n");
}

// The second request of every device command. The version must be the chosen device's key, not
// what the user typed, so "m100" leads to the full key.
QJsonObject settingsRequest(const char* version = "TSV-MOUSE-M100")
{
    return { { "FuncName", "GetDeviceSettings" }, { "Version", version } };
}

// The first request of every command that names a device; nothing else is sent before the device
// is chosen from its reply.
const QJsonObject listRequest { { "FuncName", "GetDevicesList" } };

// One scripted step of a conversation, compared request by request in conversations().
struct Exchange {
    QJsonObject request; // what the conversation must send
    QByteArray reply; // what the host answers
};
using Exchanges = QList<Exchange>;

} // namespace

// QTest data columns need a registered metatype; without this, the Exchanges column in
// conversations_data would not compile.
Q_DECLARE_METATYPE(Exchanges)

class TestCtlCore : public QObject {
    Q_OBJECT
private slots:
    // Arguments to what the run does; every usage error names what is wrong.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Command is stored as int, so the -1 sentinel can share the column with the enum values.
        QTest::addColumn<int>("command"); // -1: a usage error
        QTest::addColumn<QString>("fields"); // the fields that matter, or a part of the error
        const auto row = [](const char* name, QStringList arguments, int command, const char* fields) {
            // fields is converted with fromUtf8, so expectations with non-Latin text compare
            // correctly against QString.
            QTest::newRow(name) << arguments << command << QString::fromUtf8(fields);
        };
        row("help", { "--help" }, int(Command::Help), "");
        row("help short", { "-h" }, int(Command::Help), "");
        row("version", { "--version" }, int(Command::Version), "");
        // Defaults when no option is given: no JSON, no start, and a 30000 ms timeout.
        row("list", { "list" }, int(Command::List), "json 0 start 0 timeout 30000");
        row("list json start", { "--json", "list", "--start" }, int(Command::List), "json 1 start 1 timeout 30000");
        // --timeout is read in seconds, fractions allowed: 2.5 s becomes 2500 ms in timeoutMs.
        row("timeout", { "--timeout", "2.5", "list" }, int(Command::List), "json 0 start 0 timeout 2500");
        row("get", { "get", "m100" }, int(Command::Get), "device m100");
        row("set dpi", { "set", "m100", "dpi", "2", "1600" }, int(Command::SetDpi), "device m100 stage 2 dpi 1600");
        row("set button", { "set", "m100", "button", "1", "16", "Ctrl+C" }, int(Command::SetButton),
            "device m100 mode 1 button 16 function Ctrl+C");
        // "--" ends option parsing and is itself dropped, so the function after it arrives as the
        // sixth positional word.
        row("function after --", { "set", "m100", "button", "1", "16", "--", "DPI-" }, int(Command::SetButton),
            "device m100 mode 1 button 16 function DPI-");
        row("profile", { "profile", "K200", "Game night" }, int(Command::Profile), "device K200 profile Game night");
        // With no argument, gameMode stays empty; the expected string keeps the space the format
        // adds.
        row("game mode state", { "game-mode" }, int(Command::GameMode), "game-mode ");
        row("game mode on", { "game-mode", "on" }, int(Command::GameMode), "game-mode on");
        row("game mode 3", { "game-mode", "3" }, int(Command::GameMode), "game-mode 3");
        row("music play", { "music", "play", "music/song.flac" }, int(Command::Music),
            "music play file music/song.flac");
        // Only play takes a file; for stop the file field stays empty.
        row("music stop", { "music", "stop" }, int(Command::Music), "music stop file ");

        row("nothing", {}, -1, "no command given");
        // Each error row checks only that the message contains this text, so the wording around it
        // may change.
        row("unknown command", { "reboot" }, -1, "unknown command \"reboot\"");
        row("unknown option", { "--fast", "list" }, -1, "Unknown option 'fast'");
        row("list with argument", { "list", "x" }, -1, "list takes no arguments");
        row("get without device", { "get" }, -1, "get takes one device");
        row("set what", { "set", "m100", "colour", "red" }, -1, "set sets \"dpi\" or \"button\", not \"colour\"");
        row("set too short", { "set", "m100" }, -1, "set needs a device");
        row("dpi stage 0", { "set", "m100", "dpi", "0", "800" }, -1, "stage is a number from 1, not \"0\"");
        row("dpi stage word", { "set", "m100", "dpi", "two", "800" }, -1, "not \"two\"");
        // 1234 is not a multiple of 50. The next row, 3276800, is one step of 50 above the top of
        // the range.
        row("dpi not a step", { "set", "m100", "dpi", "2", "1234" }, -1,
            "multiple of 50 from 50 to 3276750, not \"1234\"");
        row("dpi too high", { "set", "m100", "dpi", "2", "3276800" }, -1, "not \"3276800\"");
        // "--" lets the negative value through as a word instead of an option, so it reaches the
        // DPI check and is refused there.
        row("dpi negative", { "set", "m100", "dpi", "2", "--", "-50" }, -1, "not \"-50\"");
        row("dpi missing value", { "set", "m100", "dpi", "2" }, -1, "takes a stage and a value");
        row("button mode word", { "set", "m100", "button", "one", "16", "DPI+" }, -1, "mode is a number from 1");
        row("button missing function", { "set", "m100", "button", "1", "16" }, -1, "takes a mode, a button");
        row("profile without name", { "profile", "m100" }, -1, "profile takes a device and a profile name");
        // 4 is outside the accepted words, even though 1 to 3 are accepted as mode numbers.
        row("game mode 4", { "game-mode", "4" }, -1, "game-mode takes on, off, default, 1, 2 or 3");
        row("music play nothing", { "music", "play" }, -1, "music play takes one file");
        row("music rewind", { "music", "rewind" }, -1, "music takes play FILE, pause or stop");
        // Zero seconds is refused; only values above 0 are kept.
        row("timeout zero", { "--timeout", "0", "list" }, -1, "--timeout takes seconds above 0, not \"0\"");
        row("timeout word", { "--timeout", "soon", "list" }, -1, "not \"soon\"");
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, command);
        QFETCH(QString, fields);
        const ctl::ParsedArguments parsed = ctl::parseArguments(arguments);
        // For a usage error, no invocation may be produced, and the message must contain the
        // expected part. The message is shown when the check fails.
        if (command < 0) {
            QVERIFY(!parsed.invocation);
            QVERIFY2(parsed.error.contains(fields), qPrintable(parsed.error));
            return;
        }
        QVERIFY2(parsed.invocation, qPrintable(parsed.error));
        const Invocation& invocation = *parsed.invocation;
        QCOMPARE(int(invocation.command), command);
        QString seen;
        // Each command is reduced to one string of the fields it fills, so a single QCOMPARE
        // checks them all. Help and Version leave it empty to match their empty expectations.
        switch (invocation.command) {
        case Command::List:
            // The json and start flags are bools, so arg turns them into 1 or 0, matching the
            // "json 1 start 1" expectation.
            seen = QString("json %1 start %2 timeout %3")
                       .arg(invocation.json)
                       .arg(invocation.start)
                       .arg(invocation.timeoutMs);
            break;
        case Command::Get:
            seen = "device " + invocation.device;
            break;
        case Command::SetDpi:
            seen
                = QString("device %1 stage %2 dpi %3").arg(invocation.device).arg(invocation.stage).arg(invocation.dpi);
            break;
        case Command::SetButton:
            // The multi-argument arg substitutes all four at once, so a function text containing
            // "%2" would not be substituted again.
            seen = QString("device %1 mode %2 button %3 function %4")
                       .arg(invocation.device, invocation.mode, invocation.button, invocation.function);
            break;
        case Command::Profile:
            seen = QString("device %1 profile %2").arg(invocation.device, invocation.profile);
            break;
        case Command::GameMode:
            seen = "game-mode " + invocation.gameMode;
            break;
        case Command::Music:
            seen = QString("music %1 file %2").arg(invocation.music, invocation.file);
            break;
        case Command::Help:
        case Command::Version:
            break;
        }
        QCOMPARE(seen, fields);
    }

    void helpNamesEveryCommand()
    {
        const QString help = ctl::helpText();
        // Every usage form the parser accepts must appear in the help text; the failing form is
        // named in the message.
        for (const char* command : { "list", "get DEVICE", "set DEVICE dpi STAGE VALUE",
                 "set DEVICE button MODE BUTTON FUNCTION", "profile DEVICE NAME", "game-mode", "music play FILE",
                 "--json", "--start", "--timeout", "--help", "--version" })
            QVERIFY2(help.contains(command), command);
    }

    void requestLineIsOneCompactLine()
    {
        // A newline and the quotes inside a value are escaped, and one '\n' ends the line. Each
        // request therefore takes exactly one line however its values look.
        QCOMPARE(ctl::requestLine({ { "FuncName", "ActivateProfile" }, { "Name", "a\nb \"c\"" } }),
            QByteArray("{\"FuncName\":\"ActivateProfile\",\"Name\":\"a\\nb \\\"c\\\"\"}\n"));
    }

    void hostLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("request");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text"); // a reply's text, or an event's name
        // Kinds are kept as int so rows can be written with <<; hostLines casts the result back
        // the same way.
        const int reply = int(ctl::HostLine::Kind::Reply);
        const int event = int(ctl::HostLine::Kind::Event);
        const int other = int(ctl::HostLine::Kind::Other);
        QTest::newRow("success") << QByteArray(R"({"request":3,"reply":"success","code":0,"text":"ok"})") << reply << 3
                                 << true << "ok";
        QTest::newRow("failure") << QByteArray(R"({"request":1,"reply":"failure","code":0,"text":"no"})") << reply << 1
                                 << false << "no";
        // An event carries its name in "event", not a request number; request stays 0 and success
        // false.
        QTest::newRow("event") << QByteArray(R"({"event":"GameModeChanged","args":["{}"]})") << event << 0 << false
                               << "GameModeChanged";
        // A reply marked "none" is neither success nor failure, so the line is Other, not a failed
        // reply.
        QTest::newRow("never answered") << QByteArray(R"({"request":2,"reply":"none"})") << other << 0 << false << "";
        // The request number must be a JSON number; the same reply with "2" as text is not taken
        // as a reply.
        QTest::newRow("request as text") << QByteArray(R"({"request":"2","reply":"success","text":""})") << other << 0
                                         << false << "";
        // Text that is not JSON, a top-level array and an empty line all fall to Other, with every
        // field left at its default.
        QTest::newRow("not json") << QByteArray("hello") << other << 0 << false << "";
        QTest::newRow("array") << QByteArray("[1]") << other << 0 << false << "";
        QTest::newRow("empty") << QByteArray() << other << 0 << false << "";
    }
    void hostLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(int, request);
        QFETCH(bool, success);
        QFETCH(QString, text);
        const ctl::HostLine read = ctl::readHostLine(line);
        QCOMPARE(int(read.kind), kind);
        QCOMPARE(read.request, request);
        QCOMPARE(read.success, success);
        // Events are checked by their name and replies by their text, since the text column holds
        // whichever applies.
        QCOMPARE(read.kind == ctl::HostLine::Kind::Event ? read.event : read.text, text);
    }

    void deviceList()
    {
        // The list mixes an entry the reader marks as a boot loader, a full device, and an entry
        // with only Version.
        const QJsonObject bootLoader { { "DevicePath", "\\\\?\\hid#boot" }, { "Version", "TSV-BOOT" } };
        const auto devices = ctl::readDeviceList(compact(
            QJsonArray { bootLoader, device("TSV-MOUSE-M100", "S1", "11"), QJsonObject { { "Version", "THIRD" } } }));
        QVERIFY(devices);
        QCOMPARE(devices->size(), 3);
        // The boot-loader entry is keyed by its DevicePath, while the others are keyed by Version,
        // even the one with no other members.
        QCOMPARE(devices->at(0).key, QString("\\\\?\\hid#boot"));
        QVERIFY(devices->at(0).bootLoader);
        QCOMPARE(devices->at(1).key, QString("TSV-MOUSE-M100"));
        QCOMPARE(devices->at(1).serial, QString("S1"));
        QCOMPARE(devices->at(2).key, QString("THIRD"));
        // Only a JSON array counts as a device list: an object or non-JSON text gives no list,
        // while an empty array gives an empty one.
        QVERIFY(!ctl::readDeviceList("{}"));
        QVERIFY(!ctl::readDeviceList("not json"));
        QCOMPARE(ctl::readDeviceList("[]")->size(), 0);
    }

    void chooseDevice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("error");
        QTest::newRow("key") << "TSV-MOUSE-M100"
                             << "TSV-MOUSE-M100"
                             << "";
        // A whole key matches regardless of case.
        QTest::newRow("key in another case") << "tsv-mouse-m100"
                                             << "TSV-MOUSE-M100"
                                             << "";
        // A part of a key is enough when only one key contains it; "m100" also matches regardless
        // of case.
        QTest::newRow("part") << "m100"
                              << "TSV-MOUSE-M100"
                              << "";
        QTest::newRow("part of the keyboard") << "KEYBD"
                                              << "TSV-KEYBD-K200"
                                              << "";
        // The ambiguity error lists every matching key, in list order, and asks for more of the
        // name.
        QTest::newRow("ambiguous") << "mouse"
                                   << ""
                                   << "\"mouse\" matches more than one device: TSV-MOUSE-M050, TSV-MOUSE-M100; give "
                                      "more of its name";
        // A part shared by all three devices is ambiguous too; only the start of the message is
        // checked.
        QTest::newRow("everything") << "TSV"
                                    << ""
                                    << "\"TSV\" matches more than one device";
        // When nothing matches, the error names all attached keys, so the user can copy one.
        QTest::newRow("nothing") << "M300"
                                 << ""
                                 << "no attached device matches \"M300\" (attached: TSV-KEYBD-K200, TSV-MOUSE-M050, "
                                    "TSV-MOUSE-M100)";
    }
    void chooseDevice()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(QString, error);
        const ctl::DeviceChoice choice = ctl::chooseDevice(labDevices(), typed);
        QCOMPARE(choice.key, key);
        // An empty expected error demands no error at all; otherwise the error must start with the
        // expected text.
        QVERIFY2(error.isEmpty() ? choice.error.isEmpty() : choice.error.startsWith(error), qPrintable(choice.error));
    }

    // A key that contains another key is still chosen by its whole name.
    void chooseDeviceExactBeforePart()
    {
        // M1 is contained in M10, and m1 differs from M1 only in case, so this list tells exact,
        // case-blind and partial matches apart.
        const auto devices = ctl::readDeviceList(
            compact(QJsonArray { device("M1", "a", "1"), device("M10", "b", "1"), device("m1", "c", "1") }));
        // An exact match wins over both the case-blind match m1 and the partial match M10. The
        // same holds for "m1" the other way round.
        QCOMPARE(ctl::chooseDevice(*devices, "M1").key, QString("M1"));
        QCOMPARE(ctl::chooseDevice(*devices, "m1").key, QString("m1"));
        QCOMPARE(ctl::chooseDevice(*devices, "M10").key, QString("M10"));
        // "1" is contained in all three keys, so no key is chosen.
        QVERIFY(ctl::chooseDevice(*devices, "1").key.isEmpty());
        // An empty list has its own error, distinct from the no-match message that lists attached
        // devices.
        QCOMPARE(ctl::chooseDevice({}, "m1").error, QString("no device is attached"));
    }

    void settingsLookups()
    {
        // Stages come from the blocks named Dpi0, Dpi1 and so on. CurDpi is not one of them, so
        // the four blocks give three stages, and stage 2 of the command line is Dpi1.
        const QList<ctl::DataBlock> stages = ctl::dpiStages(mouseSettings());
        QCOMPARE(stages.size(), 3);
        QCOMPARE(stages.at(1).name, QString("Dpi1"));
        QCOMPARE(stages.at(1).index, QString("44"));
        QCOMPARE(stages.at(2).value, QString("1600"));

        QJsonObject gap = mouseSettings();
        QJsonArray blocks = gap.value("Blocks").toArray();
        // Dropping Dpi1 leaves Dpi0 and Dpi2, yet only one stage is returned: the stages stop at
        // the first missing number instead of skipping it.
        blocks.removeAt(2); // Dpi1
        gap.insert("Blocks", blocks);
        QCOMPARE(ctl::dpiStages(gap).size(), 1);
        QVERIFY(ctl::dpiStages(QJsonObject {}).isEmpty());

        // A button is found by mode and by TaskIndex. Button 16 has different entries in modes 1
        // and 2, so the mode really selects between them.
        QCOMPARE(ctl::findButton(mouseSettings(), "1", "16")->value("Task").toString(), QString("DPI+"));
        QCOMPARE(ctl::findButton(mouseSettings(), "2", "16")->value("TaskType").toString(), QString("DISABLED"));
        // The button text may also be the button's Name instead of its index.
        QCOMPARE(ctl::findButton(mouseSettings(), "1", "中键")->value("TaskIndex").toString(), QString("13"));
        // Button 13 exists only in mode 1, so asking for it in mode 2 finds nothing, as does an
        // index that is in no mode.
        QVERIFY(!ctl::findButton(mouseSettings(), "2", "13"));
        QVERIFY(!ctl::findButton(mouseSettings(), "1", "99"));
    }

    void functions_data()
    {
        QTest::addColumn<QString>("function");
        // A non-empty taskType means the function must be accepted, with that TaskType and Task.
        QTest::addColumn<QString>("taskType"); // empty: refused
        QTest::addColumn<QString>("task"); // or a part of the error
        // A name of a device function from the map becomes a MOUSE task holding that same name.
        QTest::newRow("device function") << "DPI+"
                                         << "MOUSE"
                                         << "DPI+";
        QTest::newRow("device function, not latin") << "单击左键()"
                                                    << "MOUSE"
                                                    << "单击左键()";
        QTest::newRow("one key") << "C"
                                 << "HOTKEY"
                                 << "C";
        // One-byte keys from the map joined by "+" make a HOTKEY task, kept as typed.
        QTest::newRow("two keys") << "Ctrl+C"
                                  << "HOTKEY"
                                  << "Ctrl+C";
        QTest::newRow("three keys") << "Ctrl+Shift+C"
                                    << "HOTKEY"
                                    << "Ctrl+Shift+C";
        // "disabled" is matched in any case and gives a DISABLED task with an empty Task.
        QTest::newRow("disabled") << "disabled"
                                  << "DISABLED"
                                  << "";
        QTest::newRow("disabled in capitals") << "DISABLED"
                                              << "DISABLED"
                                              << "";
        // A value of the form shown here is taken as a DPI task without consulting the map.
        QTest::newRow("dpi step") << "1|800|800"
                                  << "DPI"
                                  << "1|800|800";
        // Four keys are refused even though every one of them is in the map.
        QTest::newRow("four keys") << "Ctrl+Shift+C+C"
                                   << ""
                                   << "at most three keys";
        QTest::newRow("unknown") << "Teleport"
                                 << ""
                                 << "\"Teleport\" is neither a device function";
        QTest::newRow("unknown key in a combination") << "Ctrl+Q"
                                                      << ""
                                                      << "\"Ctrl+Q\" is neither";
        // A device function cannot be part of a key combination.
        QTest::newRow("a function is no key") << "Ctrl+DPI+"
                                              << ""
                                              << "is neither";
        // This map row is neither a device function nor a key, so naming it is refused.
        QTest::newRow("a row with a short code") << "左键"
                                                 << ""
                                                 << "is neither";
        // Device function names are matched case-sensitively, unlike "disabled".
        QTest::newRow("case matters") << "dpi+"
                                      << ""
                                      << "is neither";
        // A trailing "+" leaves an empty key name, which is refused.
        QTest::newRow("dangling plus") << "Ctrl+"
                                       << ""
                                       << "is neither";
    }
    void functions()
    {
        QFETCH(QString, function);
        QFETCH(QString, taskType);
        QFETCH(QString, task);
        QString error;
        // readFunction returns no assignment on refusal and writes the reason through the pointer;
        // the error text is only checked when refused.
        const auto assignment = ctl::readFunction(functionMap(), function, &error);
        if (taskType.isEmpty()) {
            QVERIFY(!assignment);
            QVERIFY2(error.contains(task), qPrintable(error));
            return;
        }
        QVERIFY2(assignment, qPrintable(error));
        QCOMPARE(assignment->taskType, taskType);
        QCOMPARE(assignment->task, task);
    }

    void functionWithoutMap()
    {
        QString error;
        // An empty map refuses every function, even one that a map would contain, with its own
        // message.
        QVERIFY(!ctl::readFunction("", "DPI+", &error));
        QCOMPARE(error, QString("tessavine gave no function map"));
    }

    void texts()
    {
        // One line per device: the key, two spaces, then serial and firmware, in list order, each
        // line ending in '\n'.
        QCOMPARE(ctl::describeDevices(labDevices()),
            QString("TSV-KEYBD-K200  serial K200-000001, firmware 11\n"
                    "TSV-MOUSE-M050  serial M050-000042, firmware 10\n"
                    "TSV-MOUSE-M100  serial M100-000001, firmware 11\n"));
        QCOMPARE(ctl::describeDevices({}), QString("No device is attached.\n"));
        // DPI blocks are summed up on one line by stage number from 1. Other blocks show their
        // Index as the property. Buttons are grouped by mode, and a DISABLED task is printed as
        // "disabled".
        QCOMPARE(ctl::describeSettings(mouseSettings()),
            QString("TSV-MOUSE-M100 (configuration TM601)\n"
                    "  serial M100-000001, firmware 11, profile Office\n"
                    "  DPI stages: 1: 400, 2: 800, 3: 1600\n"
                    "  CurDpi (property 42): 01\n"
                    "  mode 1:\n"
                    "    button 13 (中键): Ctrl+Shift+V\n"
                    "    button 16 (DPI键): DPI+\n"
                    "  mode 2:\n"
                    "    button 16 (DPI键): disabled\n"));
        // A task given as a Raw array is printed as its bytes joined by commas.
        QCOMPARE(ctl::describeTask({ { "Raw", QJsonArray { "01", "ff" } } }), QString("raw bytes 01,ff"));
        // When the text starts with "<function> failed: " for the named function, only the rest is
        // kept. Any other text, as in the next check, is passed through whole.
        QCOMPARE(
            ctl::failureReason("ActivateProfile failed: no profile x", "ActivateProfile"), QString("no profile x"));
        QCOMPARE(ctl::failureReason("writeDevices failed!", "ActivateProfile"), QString("writeDevices failed!"));
    }

    // Whole runs: each request the conversation sends, the host's reply to it, and how the run ends.
    void conversations_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Exchanges>("exchanges");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err"); // the start of standard error

        // The settings go into each reply as one line of JSON text, the way the host sends them.
        const QString settings = compact(mouseSettings());
        // Setting a button asks for the function map with the name that matches the map's Version
        // attribute, "D2.0".
        const QJsonObject mapRequest { { "FuncName", "GetLocalConf" }, { "Name", "D2.0" } };
        const QString map = QString::fromUtf8(functionMap());
        // The CustomButton request carries the stored button's PlayCount, PlayDelay, PlayType and
        // PointTo values, and the device key instead of the typed name.
        const auto button = [](const char* mode, const char* index, const QString& task, const char* type) {
            return QJsonObject { { "FuncName", "CustomButton" }, { "Version", "TSV-MOUSE-M100" }, { "Mode", mode },
                { "TaskIndex", index }, { "Task", task }, { "TaskType", type }, { "PlayCount", "1" },
                { "PlayDelay", "0" }, { "PlayType", "1" }, { "PointTo", "" } };
        };
        // Stage 2 maps to the Dpi1 block, so the write uses its Index 44 and Length 5 with the new
        // value as text.
        const QJsonObject dpiWrite { { "FuncName", "WriteDeviceMultimedia" }, { "Version", "TSV-MOUSE-M100" },
            { "Index", "44" }, { "Length", "5" }, { "DrviceDataCode", "1600" } };
        // Game mode is switched with either an "On" or a "Mode" member, always given as a string.
        const auto gameMode = [](const char* member, const char* value) {
            return QJsonObject { { "FuncName", "SetGameMode" }, { member, value } };
        };
        const auto music = [](const char* event) {
            return QJsonObject { { "FuncName", "RGBMusicPlay" }, { "Event", event } };
        };
        const QJsonObject infoRequest { { "FuncName", "GetMusicInfo" } };
        // The reply to GetMusicInfo. Only the state varies between rows; the title and time feed
        // the printed texts.
        const auto info = [](const char* state) {
            return compact(QJsonObject { { "State", state }, { "Title", "Tone" }, { "CurTime", "00:03" } });
        };

        // Without --json, a list prints the same text describeDevices gives.
        QTest::newRow("list") << QStringList { "list" } << Exchanges { { listRequest, reply(true, labList()) } } << 0
                              << ctl::describeDevices(labDevices()) << "";
        QTest::newRow("list json") << QStringList { "--json", "list" }
                                   << Exchanges { { listRequest, reply(true, labList()) } } << 0 << labList() + "\n"
                                   << "";
        // A refused list ends the run with exit code 1, nothing on standard output, and the host's
        // text in the error.
        QTest::newRow("list refused") << QStringList { "list" } << Exchanges { { listRequest, reply(false, "busy") } }
                                      << 1 << ""
                                      << "tessavine did not list its devices: busy";
        // Choosing a device takes a list request first; only then are the chosen key's settings
        // asked for.
        QTest::newRow("get") << QStringList { "get", "m100" }
                             << Exchanges { { listRequest, reply(true, labList()) },
                                    { settingsRequest(), reply(true, settings) } }
                             << 0 << ctl::describeSettings(mouseSettings()) << "";
        QTest::newRow("get json") << QStringList { "get", "--json", "m100" }
                                  << Exchanges { { listRequest, reply(true, labList()) },
                                         { settingsRequest(), reply(true, settings) } }
                                  << 0 << settings + "\n"
                                  << "";
        // The "GetDeviceSettings failed: " prefix is dropped from the host's text before it goes
        // into the error.
        QTest::newRow("get: device gone meanwhile")
            << QStringList { "get", "m100" }
            << Exchanges { { listRequest, reply(true, labList()) },
                   { settingsRequest(), reply(false, "GetDeviceSettings failed: no device TSV-MOUSE-M100") } }
            << 1 << ""
            << "tessavine could not read TSV-MOUSE-M100: no device TSV-MOUSE-M100";
        // An ambiguous name ends the run right after the list, before any settings request is
        // sent.
        QTest::newRow("get: ambiguous device")
            << QStringList { "get", "mouse" } << Exchanges { { listRequest, reply(true, labList()) } } << 1 << ""
            << "\"mouse\" matches more than one device";
        // An empty list gives the no-device error, not a no-match error.
        QTest::newRow("get: no device") << QStringList { "get", "m100" }
                                        << Exchanges { { listRequest, reply(true, "[]") } } << 1 << ""
                                        << "no device is attached";

        // The settings are read before writing, because the stage's block index and length come
        // from them.
        QTest::newRow("set dpi") << QStringList { "set", "M100", "dpi", "2", "1600" }
                                 << Exchanges { { listRequest, reply(true, labList()) },
                                        { settingsRequest(), reply(true, settings) },
                                        { dpiWrite, reply(true, "writeDevices success!") } }
                                 << 0 << "DPI stage 2 of TSV-MOUSE-M100 is now 1600.\n"
                                 << "";
        // The JSON outcome has its keys sorted, and Dpi and Stage are numbers, not text.
        QTest::newRow("set dpi json") << QStringList { "--json", "set", "M100", "dpi", "2", "1600" }
                                      << Exchanges { { listRequest, reply(true, labList()) },
                                             { settingsRequest(), reply(true, settings) },
                                             { dpiWrite, reply(true, "writeDevices success!") } }
                                      << 0
                                      << R"({"Dpi":1600,"Stage":2,"Version":"TSV-MOUSE-M100"})"
                                         "\n"
                                      << "";
        QTest::newRow("set dpi: write fails")
            << QStringList { "set", "M100", "dpi", "2", "1600" }
            << Exchanges { { listRequest, reply(true, labList()) }, { settingsRequest(), reply(true, settings) },
                   { dpiWrite, reply(false, "writeDevices failed!") } }
            << 1 << ""
            << "tessavine could not write DPI stage 2 of TSV-MOUSE-M100: writeDevices failed!";
        // Stage 4 is beyond the three stages read, so the run ends with no write request.
        QTest::newRow("set dpi: no such stage")
            << QStringList { "set", "M100", "dpi", "4", "1600" }
            << Exchanges { { listRequest, reply(true, labList()) }, { settingsRequest(), reply(true, settings) } } << 1
            << ""
            << "TSV-MOUSE-M100 has DPI stages 1 to 3, no stage 4";
        // A device whose settings hold no Dpi blocks refuses every stage.
        QTest::newRow("set dpi: a keyboard")
            << QStringList { "set", "K200", "dpi", "1", "800" }
            << Exchanges { { listRequest, reply(true, labList()) },
                   { settingsRequest("TSV-KEYBD-K200"), reply(true, R"({"Version":"TSV-KEYBD-K200","Blocks":[]})") } }
            << 1 << ""
            << "TSV-KEYBD-K200 has no DPI stages";

        // Button 13 is written by its index, and the message names it by its Name as well.
        QTest::newRow("set button: function")
            << QStringList { "set", "m100", "button", "1", "13", "DPI+" }
            << Exchanges { { listRequest, reply(true, labList()) }, { settingsRequest(), reply(true, settings) },
                   { mapRequest, reply(true, map) },
                   { button("1", "13", "DPI+", "MOUSE"), reply(true, "writeDevices success!") } }
            << 0 << "Button 13 (中键) of mode 1 of TSV-MOUSE-M100 now does DPI+.\n"
            << "";
        // The button named in the arguments is resolved to its TaskIndex 13 before writing.
        QTest::newRow("set button by name: keys")
            << QStringList { "set", "m100", "button", "1", "中键", "Ctrl+C" }
            << Exchanges { { listRequest, reply(true, labList()) }, { settingsRequest(), reply(true, settings) },
                   { mapRequest, reply(true, map) },
                   { button("1", "13", "Ctrl+C", "HOTKEY"), reply(true, "writeDevices success!") } }
            << 0 << "Button 13 (中键) of mode 1 of TSV-MOUSE-M100 now does Ctrl+C.\n"
            << "";
        // The JSON outcome shows the written assignment: mode, index, name, task and type.
        QTest::newRow("set button: disabled, json")
            << QStringList { "--json", "set", "m100", "button", "2", "16", "disabled" }
            << Exchanges { { listRequest, reply(true, labList()) }, { settingsRequest(), reply(true, settings) },
                   { mapRequest, reply(true, map) },
                   { button("2", "16", "", "DISABLED"), reply(true, "writeDevices success!") } }
            << 0
            << R"({"Mode":"2","Name":"DPI键","Task":"","TaskIndex":"16","TaskType":"DISABLED","Version":"TSV-MOUSE-M100"})"
               "\n"
            << "";
        // A refused function ends with exit code 2, not 1, and after the map request no
        // CustomButton request is sent.
        QTest::newRow("set button: unknown function, nothing written")
            << QStringList { "set", "m100", "button", "1", "13", "Teleport" }
            << Exchanges { { listRequest, reply(true, labList()) }, { settingsRequest(), reply(true, settings) },
                   { mapRequest, reply(true, map) } }
            << 2 << ""
            << "\"Teleport\" is neither a device function";
        // A missing button is found from the settings alone, so the function map is never asked
        // for.
        QTest::newRow("set button: no such button")
            << QStringList { "set", "m100", "button", "2", "13", "DPI+" }
            << Exchanges { { listRequest, reply(true, labList()) }, { settingsRequest(), reply(true, settings) } } << 1
            << ""
            << "TSV-MOUSE-M100 has no button 13 in mode 2";
        QTest::newRow("set button: write fails")
            << QStringList { "set", "m100", "button", "1", "16", "C" }
            << Exchanges { { listRequest, reply(true, labList()) }, { settingsRequest(), reply(true, settings) },
                   { mapRequest, reply(true, map) },
                   { button("1", "16", "C", "HOTKEY"), reply(false, "writeDevices failed!") } }
            << 1 << ""
            << "tessavine could not write button 16 of mode 1 of TSV-MOUSE-M100: writeDevices failed!";

        // Profiles go straight from the list to ActivateProfile, with no settings request in
        // between.
        const QJsonObject activate { { "FuncName", "ActivateProfile" }, { "Version", "TSV-KEYBD-K200" },
            { "Name", "Game" } };
        // The count in the host's "N stretches written" text becomes "(N changes written)" in the
        // message, and Written in JSON: 3 in this row, 1 in the next.
        QTest::newRow("profile") << QStringList { "profile", "k200", "Game" }
                                 << Exchanges { { listRequest, reply(true, labList()) },
                                        { activate, reply(true, "ActivateProfile success: 3 stretches written") } }
                                 << 0
                                 << "TSV-KEYBD-K200 now has the settings of its profile Game (3 changes written).\n"
                                 << "";
        QTest::newRow("profile json") << QStringList { "profile", "k200", "Game", "--json" }
                                      << Exchanges { { listRequest, reply(true, labList()) },
                                             { activate, reply(true, "ActivateProfile success: 1 stretches written") } }
                                      << 0
                                      << R"({"Profile":"Game","Version":"TSV-KEYBD-K200","Written":1})"
                                         "\n"
                                      << "";
        // The "ActivateProfile failed: " prefix is dropped, as in failureReason.
        QTest::newRow("profile: none of that name")
            << QStringList { "profile", "k200", "Game" }
            << Exchanges { { listRequest, reply(true, labList()) },
                   { activate, reply(false, "ActivateProfile failed: no profile Game") } }
            << 1 << ""
            << "tessavine could not activate the profile Game of TSV-KEYBD-K200: no profile Game";

        // The host counts modes from 0, and the client prints them from 1: Mode 1 in this reply
        // reads as "game mode 2".
        const QString on = R"({"Devices":["Xvfb keyboard"],"Mode":1,"On":true})";
        // Game mode commands need no device, so no list request comes first.
        QTest::newRow("game mode state") << QStringList { "game-mode" }
                                         << Exchanges { { QJsonObject { { "FuncName", "GetGameMode" } },
                                                reply(true, R"({"Devices":[],"Mode":-1,"On":false})") } }
                                         << 0 << "Game mode is off.\n"
                                         << "";
        QTest::newRow("game mode on") << QStringList { "game-mode", "on" }
                                      << Exchanges { { gameMode("On", "true"), reply(true, on) } } << 0
                                      << "Game mode is on, in game mode 2; it holds Xvfb keyboard.\n"
                                      << "";
        QTest::newRow("game mode off json")
            << QStringList { "--json", "game-mode", "off" }
            << Exchanges { { gameMode("On", "false"), reply(true, R"({"Devices":[],"Mode":-1,"On":false})") } } << 0
            << R"({"Devices":[],"Mode":-1,"On":false})"
               "\n"
            << "";
        // "default" is sent as Mode -1, and Mode -1 while on is printed as the default mode.
        QTest::newRow("game mode default")
            << QStringList { "game-mode", "default" }
            << Exchanges { { gameMode("Mode", "-1"), reply(true, R"({"Devices":[],"Mode":-1,"On":true})") } } << 0
            << "Game mode is on, in its default mode.\n"
            << "";
        // "3" from the command line is sent as Mode "2", one lower.
        QTest::newRow("game mode 3") << QStringList { "game-mode",
            "3" } << Exchanges { { gameMode("Mode", "2"), reply(true, R"({"Devices":[],"Mode":2,"On":true})") } }
                                     << 0 << "Game mode is on, in game mode 3.\n"
                                     << "";
        // While game mode is off, a chosen mode is reported as kept for later instead of being in
        // effect.
        QTest::newRow("game mode 1 while off")
            << QStringList { "game-mode", "1" }
            << Exchanges { { gameMode("Mode", "0"), reply(true, R"({"Devices":[],"Mode":0,"On":false})") } } << 0
            << "Game mode is off; game mode 1 is chosen for when it is on.\n"
            << "";
        // Only the start of the error is checked, so the host's reason may end differently.
        QTest::newRow("game mode cannot run")
            << QStringList { "game-mode", "on" }
            << Exchanges { { gameMode("On", "true"),
                   reply(false,
                       "SetGameMode failed: game mode cannot run without the virtual keyboard and mouse and the "
                       "input filter") } }
            << 1 << ""
            << "tessavine could not switch game mode: game mode cannot run without the virtual keyboard and mouse";

        const QJsonObject play { { "FuncName", "RGBMusicPlay" }, { "Event", "PlayMusic" },
            { "Url", "music/tone.wav" } };
        // Every music command is followed by GetMusicInfo, and the printed result depends on the
        // state it reports.
        QTest::newRow("music play") << QStringList { "music", "play", "music/tone.wav" }
                                    << Exchanges { { play, reply(true, "RGBMusicPlay success") },
                                           { infoRequest, reply(true, info("playing")) } }
                                    << 0 << "Playing Tone (music/tone.wav).\n"
                                    << "";
        // "ended" counts as played, since a short file can finish before the check.
        QTest::newRow("music play: a short track ended already")
            << QStringList { "music", "play", "music/tone.wav" }
            << Exchanges { { play, reply(true, "RGBMusicPlay success") }, { infoRequest, reply(true, info("ended")) } }
            << 0 << "Playing Tone (music/tone.wav).\n"
            << "";
        // "stopped" after a play request means the file was not played, so the run ends with exit
        // code 1.
        QTest::newRow("music play: nothing plays")
            << QStringList { "music", "play", "music/tone.wav" }
            << Exchanges { { play, reply(true, "RGBMusicPlay success") },
                   { infoRequest, reply(true, info("stopped")) } }
            << 1 << ""
            << "tessavine does not play music/tone.wav: it plays audio files of its application folder";
        // A pause reports the track time from the info reply.
        QTest::newRow("music pause") << QStringList { "music", "pause" }
                                     << Exchanges { { music("PauseMusic"), reply(true, "RGBMusicPlay success") },
                                            { infoRequest, reply(true, info("paused")) } }
                                     << 0 << "Music paused at 00:03.\n"
                                     << "";
        // Pausing while stopped is not an error; exit code 0 with its own message.
        QTest::newRow("music pause: nothing playing")
            << QStringList { "music", "pause" }
            << Exchanges { { music("PauseMusic"), reply(true, "RGBMusicPlay success") },
                   { infoRequest, reply(true, info("stopped")) } }
            << 0 << "No music was playing.\n"
            << "";
        // With --json, the info reply's text is printed as it came, followed by one newline.
        QTest::newRow("music stop json") << QStringList { "--json", "music", "stop" }
                                         << Exchanges { { music("StopMusic"), reply(true, "RGBMusicPlay success") },
                                                { infoRequest, reply(true, info("stopped")) } }
                                         << 0 << info("stopped") + "\n"
                                         << "";
    }
    void conversations()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Exchanges, exchanges);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const ctl::ParsedArguments parsed = ctl::parseArguments(arguments);
        QVERIFY2(parsed.invocation, qPrintable(parsed.error));
        // The conversation is fed only parsed replies; no process or socket is involved, so each
        // run is stepped by hand.
        ctl::Conversation conversation(*parsed.invocation);
        ctl::Step step = conversation.begin();
        for (const Exchange& exchange : exchanges) {
            // Before each scripted exchange, the run must still be asking; an early end shows its
            // error text.
            QVERIFY2(!step.outcome, qPrintable(step.outcome ? step.outcome->err : QString()));
            QCOMPARE(compact(step.request), compact(exchange.request));
            // Each answer yields the next step, either another request or the outcome.
            step = conversation.answer(ctl::readHostLine(exchange.reply));
        }
        // Once the script is used up, the run must have ended; otherwise the request it still
        // wants is shown.
        QVERIFY2(step.outcome, qPrintable("asks for more: " + compact(step.request)));
        QCOMPARE(step.outcome->out, out);
        // Standard error is only checked by its start, so the rows stay short.
        QVERIFY2(err.isEmpty() ? step.outcome->err.isEmpty() : step.outcome->err.startsWith(err),
            qPrintable(step.outcome->err));
        // Any error text must end with a newline, so it prints as a complete line.
        QVERIFY(step.outcome->err.isEmpty() || step.outcome->err.endsWith('\n'));
        QCOMPARE(step.outcome->exitCode, exitCode);
    }
};

// Tests run under QCoreApplication, with no GUI, since nothing here draws.
QTEST_GUILESS_MAIN(TestCtlCore)
#include "tst_ctl_core.moc"
