// Stroke scripts through the input lab of `tessavine --headless`: the map arrives as a page
// request, the strokes replay once the requests have settled, and the lab's log shows every
// report, pass-through, text and program start.
#include "platform/vmulti_reports.h"
#include "support/console_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Reports in short: "kb <modifiers> <keys>" and "ms <buttons> <x>,<y> <wheel>".
QString kb(quint8 modifiers, quint8 key = 0)
{
    // Gives the form shortReport produces: kb(0, 4) is "kb 0 4", and kb(0) is "kb 0 " with a
    // trailing space, which matches a report with no keys because joining an empty list yields an
    // empty string; keys are in hex, so 29 reads "1d".
    return QStringLiteral("kb %1 %2").arg(modifiers).arg(key ? QString::number(key, 16) : QString());
}

QString ms(quint8 buttons)
{
    // The expected mouse reports sit at 0,0 with no wheel; ms(2) is "ms 2 0,0 0".
    return QStringLiteral("ms %1 0,0 0").arg(buttons);
}

// Turns one logged report, given as hex text, into the short form: a keyboard reading is tried
// first, then a mouse reading, and a report neither accepts becomes "bad report <hex>" so a
// failing comparison shows it.
QString shortReport(const QString& hex)
{
    const QByteArray report = QByteArray::fromHex(hex.toLatin1());
    vmulti::KeyboardState keyboard;
    vmulti::MouseState mouse;
    if (vmulti::readKeyboard(report, &keyboard)) {
        QStringList keys;
        // Keys keep the report's order, in hex and joined with commas.
        for (quint8 key : keyboard.keys)
            keys.append(QString::number(key, 16));
        return QStringLiteral("kb %1 %2").arg(keyboard.modifiers).arg(keys.join(','));
    }
    if (vmulti::readMouse(report, &mouse))
        return QStringLiteral("ms %1 %2,%3 %4").arg(mouse.buttons).arg(mouse.x).arg(mouse.y).arg(mouse.wheel);
    return "bad report " + hex;
}

// One key element of a game-mode map; value is HTML-escaped because it lands in an XML attribute,
// so quotes or ampersands in it keep the map well-formed.
QString key(int scancode, int flag, const QString& type, const QString& value, int playType, int playCount = 1)
{
    return QStringLiteral("<key scancode=\"%1\" flag=\"%2\" type=\"%3\" playtype=\"%4\" playcount=\"%5\" "
                          "playdelay=\"0\"><v value=\"%6\"/></key>")
        .arg(scancode)
        .arg(flag)
        .arg(type)
        .arg(playType)
        .arg(playCount)
        .arg(value.toHtmlEscaped());
}

QString keyStroke(int at, int code, int state, const QString& hwid = QString())
{
    // One script line for keyboard device 1, at being milliseconds from the script's start; hwid
    // is added only when given, as in the row whose input comes from the virtual device itself.
    QJsonObject object { { "at", at }, { "device", 1 }, { "code", code }, { "state", state } };
    if (!hwid.isEmpty())
        object.insert("hwid", hwid);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString mouseStroke(int at, int buttons, int x = 0, int y = 0)
{
    // Mouse strokes come from device 11 with no wheel; buttons is a bit set, such as 0x001, 0x002
    // and 0x004 in the mapped-button row.
    return QString::fromUtf8(QJsonDocument(
        QJsonObject { { "at", at }, { "device", 11 }, { "buttons", buttons }, { "x", x }, { "y", y },
            { "rolling", 0 } }).toJson(QJsonDocument::Compact));
}

// What one lab run leaves behind: the exit code, the console's lines split into replies and
// events, and the effects log in short form.
struct LabRun {
    // Stays -1 when the stroke script could not be written.
    int exitCode = -1;
    QStringList console;
    QStringList replies; // the console's reply lines, in order (events left out)
    QList<QJsonObject> events; // the console's events, in order
    QStringList log; // each line without its time: "report <hex>", "pass {...}", "text ..."
};

// Game mode's state as "GetGameMode" and "GameModeChanged" tell it.
QJsonObject gameState(bool on, int mode, const QStringList& devices)
{
    // QJsonObject compares by content, so key order does not affect comparisons with this state.
    return QJsonObject { { "On", on }, { "Mode", mode }, { "Devices", QJsonArray::fromStringList(devices) } };
}

// Text that is not a JSON object gives an empty object, which then fails any comparison with a
// real state.
QJsonObject parsed(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Writes the strokes to a script file, runs the console with that script as its input source and
// an effects log, sends the map and status requests before moreRequests, then reads the log back
// in short form.
LabRun runLab(const QString& map, const QStringList& strokes, const QStringList& moreRequests = {})
{
    // The folder lives only for this call, so the log must be read before returning.
    QTemporaryDir dir;
    LabRun run;
    QFile script(dir.filePath("strokes.jsonl"));
    if (!script.open(QIODevice::WriteOnly))
        return run;
    // One stroke per JSON line, and the file ends with a newline.
    script.write((strokes.join('\n') + '\n').toUtf8());
    script.close();
    const QString logPath = dir.filePath("effects.jsonl");

    support::ConsoleOptions options;
    options.appDir = dir.path();
    options.extraArguments
        = QStringList { "--input", "none", "--input-source", "script:" + script.fileName(), "--input-log", logPath };
    const QJsonObject refresh { { "FuncName", "RefreshVirtualDrive" }, { "VirtualStr", "<map>" + map + "</map>" } };
    const support::ConsoleRun console = support::runConsole(options,
        QStringList { support::requestText(refresh), "{\"FuncName\":\"GetVirtualDeviceStatus\"}" } + moreRequests);
    run.exitCode = console.exitCode;
    run.console = console.lines;
    // Only reply lines start with their request number, so this filter drops events and keeps
    // replies in order.
    run.replies = console.lines.filter(QStringLiteral("{\"request\":"));
    run.events = console.events;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return run;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonObject object = QJsonDocument::fromJson(line).object();
        // A log line without a numeric time is kept with a "no time:" prefix so the comparison
        // fails visibly.
        if (!object.value("at").isDouble())
            run.log.append("no time: " + QString::fromUtf8(line));
        object.remove("at");
        // After at is removed, the remaining key names the effect; keys() is sorted, so if more
        // keys were present the alphabetically first would be taken.
        const QString what = object.keys().value(0);
        const QJsonValue value = object.value(what);
        // Reports go through shortReport; other effects print as the key plus the value, a string
        // as it is and an array or object as compact JSON, which gives lines such as "cursor
        // [812,430]".
        if (what == "report") {
            run.log.append(shortReport(value.toString()));
            continue;
        }
        run.log.append(what + ' '
            + (value.isString() ? value.toString()
                                : QString::fromUtf8(QJsonDocument(
                                    value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                                                        .toJson(QJsonDocument::Compact))));
    }
    return run;
}

} // namespace

class TestInputLab : public QObject {
    Q_OBJECT
private slots:
    // Every test starts this binary, so a missing build fails once here.
    void initTestCase() { QVERIFY(QFileInfo::exists(qEnvironmentVariable("TESSAVINE_BIN_DIR") + "/tessavine")); }

    // Strokes whose effects must come in order (a macro started, then the next stroke) are
    // a second apart, so a loaded machine cannot reorder them.
    void scripts_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<QStringList>("strokes");
        QTest::addColumn<QStringList>("expected");
        // prefixOnly marks the looping rows, whose logs are checked only up to the expected prefix
        // because the number of passes depends on timing.
        QTest::addColumn<bool>("prefixOnly");

        // Only scancode 30 is mapped; codes 16 and the mouse move pass, while the strokes on 61
        // leave no line in the log.
        QTest::newRow("unmapped keys and movement pass, mode keys are taken")
            << key(30, 0, "Keyboard", "a", 1)
            << QStringList { keyStroke(0, 16, 0), keyStroke(5, 16, 1), mouseStroke(10, 0, 5, -3), keyStroke(20, 61, 0),
                   keyStroke(25, 61, 1) }
            << QStringList { "pass {\"code\":16,\"device\":1,\"state\":0}",
                   "pass {\"code\":16,\"device\":1,\"state\":1}",
                   "pass {\"buttons\":0,\"device\":11,\"rolling\":0,\"x\":5,\"y\":-3}" }
            << false;
        // scripts() appends the final kb(0), ms(0) release itself, so each non-looping row leaves
        // it out.
        QTest::newRow("click: key pressed at the press, released at the release")
            << key(30, 0, "Keyboard", "a", 1) << QStringList { keyStroke(0, 30, 0), keyStroke(1000, 30, 1) }
            << QStringList { kb(0, 4), kb(0), kb(0), ms(0), kb(0), kb(0) } << false;
        // Play type 2 with play count 2 plays the macro twice after the release, giving two press
        // and release pairs.
        QTest::newRow("press and release: plays count times after the release")
            << key(30, 0, "macro", "键盘按下(b)键盘弹起(b)", 2, 2)
            << QStringList { keyStroke(0, 30, 0), keyStroke(100, 30, 1) }
            << QStringList { kb(0, 5), kb(0), kb(0, 5), kb(0), kb(0) } << false;
        // Play type 3 loops while the key is held; how many passes fit in the second varies, so
        // only the first two are listed.
        QTest::newRow("while held: loops") << key(30, 0, "macro", "键盘按下(c)延迟(20)键盘弹起(c)", 3)
                                           << QStringList { keyStroke(0, 30, 0), keyStroke(1000, 30, 1) }
                                           << QStringList { kb(0, 6), kb(0), kb(0, 6), kb(0) } << true;
        // Play type 4 loops from the click at 0 ms until the click at 1500 ms.
        QTest::newRow("toggle: loops from one click to the next")
            << key(30, 0, "macro", "键盘按下(d)延迟(20)键盘弹起(d)", 4)
            << QStringList { keyStroke(0, 30, 0), keyStroke(600, 30, 1), keyStroke(1500, 30, 0), keyStroke(1530, 30, 1) }
            << QStringList { kb(0, 7), kb(0), kb(0, 7), kb(0) } << true;
        // Scancode 1 with flag 10 and type Mouse maps a button; the stroke with buttons 4 is not
        // mapped and passes as it is.
        QTest::newRow("mapped left button plays the right button")
            << key(1, 10, "Mouse", "单击右键()", 1)
            << QStringList { mouseStroke(0, 0x001), mouseStroke(1000, 0x002), mouseStroke(2000, 0x004) }
            << QStringList { ms(2), kb(0), kb(0), ms(0), ms(0), kb(0),
                   "pass {\"buttons\":4,\"device\":11,\"rolling\":0,\"x\":0,\"y\":0}" }
            << false;
        // The stroke carries the virtual device's hwid, so it passes even though scancode 30 is
        // mapped.
        QTest::newRow("the virtual device's own input passes")
            << key(30, 0, "Keyboard", "a", 1) << QStringList { keyStroke(0, 30, 0, "HID\\tessavinevd&Col01") }
            << QStringList { "pass {\"code\":30,\"device\":1,\"hwid\":\"HID\\\\tessavinevd&Col01\",\"state\":0}" }
            << false;
        // With flag 1 on scancode 29, the state 0 stroke passes while the state 2 stroke types the
        // text.
        QTest::newRow("E0 key is its own key")
            << key(29, 1, "Text", "右", 1) << QStringList { keyStroke(0, 29, 0), keyStroke(50, 29, 2) }
            << QStringList { "pass {\"code\":29,\"device\":1,\"state\":0}", "text 右", kb(0) } << false;
        // One map with two keys: 30 moves the pointer to 812,430 and 31 opens a shortcut, logged
        // as a file URL.
        QTest::newRow("programs and pointer")
            << key(30, 0, "macro", "绝对定位XY(812,430)", 1) + key(31, 0, "Shortcut", "Docs/a.txt", 1)
            << QStringList { keyStroke(0, 30, 0), keyStroke(1000, 31, 0) }
            << QStringList { "cursor [812,430]", kb(0), kb(0), ms(0), "launch file:///Docs/a.txt", kb(0) } << false;
    }
    void scripts()
    {
        QFETCH(QString, map);
        QFETCH(QStringList, strokes);
        QFETCH(QStringList, expected);
        QFETCH(bool, prefixOnly);
        const LabRun run = runLab(map, strokes);
        QCOMPARE(run.exitCode, 0);
        // Request 1 is the map refresh and request 2 the device status; both must succeed before
        // the log is checked.
        QCOMPARE(run.replies.value(0),
            QString("{\"request\":1,\"reply\":\"success\",\"code\":0,\"text\":"
                    "\"RefreshVirtualDrive success!\"}"));
        QCOMPARE(
            run.replies.value(1), QString("{\"request\":2,\"reply\":\"success\",\"code\":0,\"text\":\"success\"}"));
        if (prefixOnly) {
            QCOMPARE(run.log.mid(0, expected.size()).join("\n"), expected.join("\n"));
            // Whatever the loop played, it ends with everything released.
            QVERIFY(run.log.size() > expected.size());
            // For looping rows only kb and ms lines may appear, and the last line of each kind
            // must be a full release.
            QString lastKeyboard;
            QString lastMouse;
            for (const QString& line : run.log) {
                QVERIFY2(line.startsWith("kb ") || line.startsWith("ms "), qPrintable(line));
                (line.startsWith("kb ") ? lastKeyboard : lastMouse) = line;
            }
            QCOMPARE(lastKeyboard, kb(0));
            QCOMPARE(lastMouse, ms(0));
        } else {
            // The end of the run releases everything.
            QCOMPARE(run.log.join("\n"), (expected + QStringList { kb(0), ms(0) }).join("\n"));
        }
    }

    void modeSwitchReachesThePage()
    {
        // An empty map with two released strokes, codes 61 then 59; the page must hear SwitchMode
        // "1" and then "-1".
        const LabRun run = runLab(QString(), { keyStroke(0, 61, 1), keyStroke(20, 59, 1) });
        QCOMPARE(run.exitCode, 0);
        const QStringList events = run.console.filter("OnBrowserMsg");
        QCOMPARE(events.size(), 2);
        // The argument's quotes are escaped inside the console line, hence the backslashes.
        QVERIFY2(events.at(0).contains("SwitchMode(\\\"1\\\")"), qPrintable(events.at(0)));
        QVERIFY2(events.at(1).contains("SwitchMode(\\\"-1\\\")"), qPrintable(events.at(1)));
    }

    // Game mode seen and switched through the console: off lets the lab's devices go, on takes them again,
    // a mode chosen by the page or by F2 is told, and the panic chord turns game mode off.
    void gameModeSwitchesAndSaysSo()
    {
        // Strokes: 60 pressed and released, 29 pressed, 29 with state 2, 1 pressed, then 30 at
        // 2000 ms; the extra page requests are numbered 3, 4 and 5.
        const LabRun run = runLab(key(30, 0, "Keyboard", "b", 1),
            { keyStroke(0, 60, 0), keyStroke(20, 60, 1), keyStroke(1000, 29, 0), keyStroke(1020, 29, 2),
                keyStroke(1040, 1, 0), keyStroke(2000, 30, 0) },
            { "{\"FuncName\":\"SetGameMode\",\"On\":false}", "{\"FuncName\":\"GetGameMode\"}",
                "{\"FuncName\":\"SetGameMode\",\"On\":true,\"Mode\":2}" });
        QCOMPARE(run.exitCode, 0);
        // Takes request n's reply from position n - 1 and parses its text; a missing, misnumbered
        // or failed reply becomes an object holding that line, so the comparison prints it.
        const auto reply = [&run](int n) {
            const QJsonObject line = parsed(run.replies.value(n - 1));
            return line.value("request").toInt() == n && line.value("reply") == QLatin1String("success")
                ? parsed(line.value("text").toString())
                : QJsonObject { { "no reply", run.replies.value(n - 1) } };
        };
        // Turning game mode off answers with the new state, off with mode -1 and no devices, and
        // GetGameMode repeats it.
        QCOMPARE(reply(3), gameState(false, -1, {}));
        QCOMPARE(reply(4), gameState(false, -1, {}));
        QCOMPARE(reply(5).value("On"), QJsonValue(true));
        QCOMPARE(reply(5).value("Mode"), QJsonValue(2));

        QList<QJsonObject> states;
        QStringList switches;
        for (const QJsonObject& event : run.events) {
            // GameModeChanged events carry the state as JSON text in their first argument;
            // OnBrowserMsg events carry the SwitchMode text there.
            const QString text = event.value("args").toArray().at(0).toString();
            if (event.value("event") == QLatin1String("GameModeChanged"))
                states.append(parsed(text));
            else if (event.value("event") == QLatin1String("OnBrowserMsg"))
                switches.append(text);
        }
        QCOMPARE(switches, (QStringList { "SwitchMode(\"2\")", "SwitchMode(\"0\")" }));
        // F2 chose game mode 1 while the lab's keyboard was held; the chord let it go and turned game mode off.
        const QJsonObject held = gameState(true, 0, { "lab keyboard 1" });
        QVERIFY2(states.contains(held), qPrintable(QString::number(states.size()) + " states"));
        QCOMPARE(states.last(), gameState(false, 0, {}));
        // The held state must come before the last state, so the switch off followed it.
        QVERIFY(states.indexOf(held) < states.size() - 1);
        // Neither F2 nor the chord's Escape reached the desktop, and A after the chord was never read.
        for (const QString& line : run.log)
            QVERIFY2(!line.contains("\"code\":60") && !line.contains("\"code\":1,") && !line.startsWith("kb 0 5"),
                qPrintable(line));
        // The 29 press is the one stroke of the chord expected to pass through.
        QVERIFY(run.log.contains("pass {\"code\":29,\"device\":1,\"state\":0}"));
    }

    void badScriptIsRefused()
    {
        QTemporaryDir dir;
        QFile script(dir.filePath("bad.jsonl"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("{\"at\":0,\"device\":1,\"code\":30,\"state\":0}\n{\"at\":5,\"device\":21}\n");
        script.close();
        support::ConsoleOptions options;
        options.appDir = dir.path();
        options.extraArguments = QStringList { "--input-source", "script:" + script.fileName() };
        const support::ConsoleRun run = support::runConsole(options, {});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("line 2"), "the error names the line");
    }

    // What the lab is given on the command line is read as a regular file, capped, and never written over
    // before it is read: a FIFO, a device or a huge file ends the start with a word instead of a hang.
    void hostileLabFilesAreRefused_data()
    {
        // Each row pairs a source and a log kind with the text its error must contain.
        QTest::addColumn<QString>("source"); // "script", "fifo", "zero", "huge", "far"
        QTest::addColumn<QString>("log"); // "file", "fifo", "script"
        QTest::addColumn<QString>("message");
        QTest::newRow("FIFO as the script") << "fifo"
                                            << "file"
                                            << "not a regular file";
        QTest::newRow("endless device as the script") << "zero"
                                                      << "file"
                                                      << "not a regular file";
        QTest::newRow("script larger than any") << "huge"
                                                << "file"
                                                << "larger than";
        QTest::newRow("a time no clock holds") << "far"
                                               << "file"
                                               << "line 1: \"at\" must be a number of milliseconds";
        QTest::newRow("FIFO as the log") << "script"
                                         << "fifo"
                                         << "not a regular file";
        QTest::newRow("the script as the log") << "script"
                                               << "script"
                                               << "is the file being read";
    }

    void hostileLabFilesAreRefused()
    {
        QFETCH(QString, source);
        QFETCH(QString, log);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString scriptPath = dir.filePath("strokes.jsonl");
        const QByteArray strokes = (keyStroke(0, 30, 0) + '\n').toUtf8();
        QFile script(scriptPath);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The "far" row writes a time of 1e300 milliseconds; every other row writes one ordinary
        // stroke.
        script.write(source == "far" ? QByteArray("{\"at\":1e300,\"device\":1,\"code\":30,\"state\":0}\n") : strokes);
        if (source == "huge")
            QVERIFY(script.resize(65 * 1024 * 1024)); // sparse: no time or disk spent
        script.close();
        const QString fifo = dir.filePath("fifo");
        // The FIFO is made in every row but used only by rows that name it; mkfifo returns 0 on
        // success.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The "zero" row points the script at /dev/zero, a device that never reaches an end.
        const QString sourcePath = source == "fifo" ? fifo
            : source == "zero"                      ? QStringLiteral("/dev/zero")
                                                    : scriptPath;
        // The "script" log row passes the same path as source and log, which the start must
        // refuse.
        const QString logPath = log == "fifo" ? fifo : log == "script" ? scriptPath : dir.filePath("effects.jsonl");

        support::ConsoleOptions options;
        options.appDir = dir.path();
        options.extraArguments
            = QStringList { "--input", "none", "--input-source", "script:" + sourcePath, "--input-log", logPath };
        const support::ConsoleRun run = support::runConsole(options, {});
        // Every row must end the start with exit code 2 and its message on standard error, which
        // is printed if the check fails.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
        // Rows that read the real script check afterwards that its bytes are unchanged, so no log
        // was written over it.
        if (source == "script") {
            QVERIFY(script.open(QIODevice::ReadOnly));
            QCOMPARE(script.readAll(), strokes);
        }
    }
};

QTEST_GUILESS_MAIN(TestInputLab)
#include "tst_input_lab.moc"
