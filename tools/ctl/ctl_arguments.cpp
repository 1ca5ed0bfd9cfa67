/*
 * Turns the command-line words of the control tool into an Invocation, or into a usage error whose
 * exit status is 2. parseArguments first reads the options with a QCommandLineParser. Help and
 * version end parsing at once. The rest checks the timeout, then hands the positional words to
 * command, which dispatches on the first word and, for "set", on to setCommand. Each path either
 * fills the matching Invocation fields and returns it with an empty error, or returns no
 * Invocation with a sentence saying what the command takes. helpText is the fixed text printed for
 * --help.
 */
#include "ctl_arguments.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace ctl {
namespace {

// A usage error always carries no Invocation, so callers tell success from failure by whether
// invocation is set.
ParsedArguments usage(const QString& error)
{
    return { std::nullopt, error };
}

std::optional<int> positiveNumber(const QString& text)
{
    // One to nine ASCII digits only, so signs, spaces and decimals fail, and the largest accepted
    // text, 999999999, still fits in an int.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int value = text.toInt();
    // "0" and "000" match the pattern but are not positive; "007" gives 7.
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

ParsedArguments setCommand(Invocation invocation, const QStringList& words)
{
    // words includes "set" itself, so three words are the least for "set DEVICE dpi|button".
    if (words.size() < 3)
        return usage(QStringLiteral("set needs a device and what to set: set DEVICE dpi STAGE VALUE, or set DEVICE "
                                    "button MODE BUTTON FUNCTION"));
    invocation.device = words.at(1);
    const QString what = words.at(2);
    if (what == QLatin1String("dpi")) {
        // Exactly set, DEVICE, dpi, STAGE and VALUE.
        if (words.size() != 5)
            return usage(QStringLiteral("set DEVICE dpi takes a stage and a value: set DEVICE dpi STAGE VALUE"));
        const auto stage = positiveNumber(words.at(3));
        if (!stage)
            return usage(QStringLiteral("the DPI stage is a number from 1, not \"%1\"").arg(words.at(3)));
        const auto dpi = positiveNumber(words.at(4));
        // DPI must be a positive multiple of kDpiStep no larger than kMaxDpi (50 × 0xFFFF =
        // 3276750). For example, 1600 passes, while 1620 and 0 fail.
        if (!dpi || *dpi % kDpiStep != 0 || *dpi > kMaxDpi)
            return usage(QStringLiteral("the DPI value is a multiple of %1 from %1 to %2, not \"%3\"")
                             .arg(kDpiStep)
                             .arg(kMaxDpi)
                             .arg(words.at(4)));
        // The stage is only known to be at least 1 here; whether the device has that many stages
        // is checked later, once its settings are read.
        invocation.command = Invocation::Command::SetDpi;
        invocation.stage = *stage;
        invocation.dpi = *dpi;
        return { invocation, {} };
    }
    if (what == QLatin1String("button")) {
        // Exactly set, DEVICE, button, MODE, BUTTON and FUNCTION.
        if (words.size() != 6)
            return usage(QStringLiteral(
                "set DEVICE button takes a mode, a button and a function: set DEVICE button MODE BUTTON FUNCTION"));
        // The mode must look like a positive number, but the typed text is kept as it is, so "01"
        // stays "01".
        if (!positiveNumber(words.at(3)))
            return usage(QStringLiteral("the button mode is a number from 1, not \"%1\"").arg(words.at(3)));
        if (words.at(4).isEmpty() || words.at(5).isEmpty())
            return usage(QStringLiteral("the button and its function may not be empty"));
        invocation.command = Invocation::Command::SetButton;
        invocation.mode = words.at(3);
        invocation.button = words.at(4);
        invocation.function = words.at(5);
        return { invocation, {} };
    }
    return usage(QStringLiteral("set sets \"dpi\" or \"button\", not \"%1\"").arg(what));
}

ParsedArguments command(Invocation invocation, const QStringList& words)
{
    // words is never empty here, because parseArguments rejects an empty list first; count is the
    // number of arguments after the command name.
    const QString name = words.first();
    const int count = words.size() - 1;
    if (name == QLatin1String("list")) {
        if (count != 0)
            return usage(QStringLiteral("list takes no arguments"));
        invocation.command = Invocation::Command::List;
        return { invocation, {} };
    }
    if (name == QLatin1String("get")) {
        if (count != 1 || words.at(1).isEmpty())
            return usage(QStringLiteral("get takes one device: get DEVICE"));
        invocation.command = Invocation::Command::Get;
        invocation.device = words.at(1);
        return { invocation, {} };
    }
    if (name == QLatin1String("set"))
        return setCommand(invocation, words);
    if (name == QLatin1String("profile")) {
        if (count != 2 || words.at(1).isEmpty() || words.at(2).isEmpty())
            return usage(QStringLiteral("profile takes a device and a profile name: profile DEVICE NAME"));
        invocation.command = Invocation::Command::Profile;
        invocation.device = words.at(1);
        invocation.profile = words.at(2);
        return { invocation, {} };
    }
    if (name == QLatin1String("game-mode")) {
        static const QStringList choices { QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("default"),
            QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") };
        // No argument asks for the state; one argument must be one of the listed choices; more
        // than one is an error.
        if (count > 1 || (count == 1 && !choices.contains(words.at(1))))
            return usage(QStringLiteral("game-mode takes on, off, default, 1, 2 or 3 (or nothing, for its state)"));
        invocation.command = Invocation::Command::GameMode;
        // An empty gameMode is what later tells the conversation to read the state instead of
        // setting it.
        invocation.gameMode = count == 1 ? words.at(1) : QString();
        return { invocation, {} };
    }
    if (name == QLatin1String("music")) {
        // A bare "music" gives an empty what, which falls through to the usage error.
        const QString what = count >= 1 ? words.at(1) : QString();
        if (what == QLatin1String("play")) {
            if (count != 2 || words.at(2).isEmpty())
                return usage(QStringLiteral("music play takes one file: music play FILE"));
            invocation.file = words.at(2);
        } else if (what == QLatin1String("pause") || what == QLatin1String("stop")) {
            // pause and stop take nothing after them; play takes exactly one non-empty file.
            if (count != 1)
                return usage(QStringLiteral("music %1 takes no further arguments").arg(what));
        } else {
            return usage(QStringLiteral("music takes play FILE, pause or stop"));
        }
        invocation.command = Invocation::Command::Music;
        invocation.music = what;
        return { invocation, {} };
    }
    return usage(QStringLiteral("unknown command \"%1\" (see tessavine-ctl --help)").arg(name));
}

} // namespace

ParsedArguments parseArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption start(QStringLiteral("start"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption version(QStringList { QStringLiteral("v"), QStringLiteral("version") });
    parser.addOptions({ json, start, timeout, help, version });
    // QCommandLineParser treats the first element as the program name, so one is put in front of
    // the arguments. An unknown option or a missing --timeout value ends parsing with the parser's
    // own error text.
    if (!parser.parse(QStringList { QStringLiteral("tessavine-ctl") } + arguments))
        return usage(parser.errorText());

    Invocation invocation;
    // --help wins over everything else, including --version and a bad --timeout, and leaves the
    // command at its default, Help.
    if (parser.isSet(help))
        return { invocation, {} };
    if (parser.isSet(version)) {
        invocation.command = Invocation::Command::Version;
        return { invocation, {} };
    }
    // Options are read only after help and version are ruled out, so those two never fail on the
    // rest.
    invocation.json = parser.isSet(json);
    invocation.start = parser.isSet(start);
    if (parser.isSet(timeout)) {
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        // The value must parse and lie above 0 and at most 86400 seconds, one day. NaN fails the
        // "> 0" test.
        if (!ok || !(seconds > 0) || seconds > 86400)
            return usage(QStringLiteral("--timeout takes seconds above 0, not \"%1\"").arg(parser.value(timeout)));
        // Milliseconds are truncated, with a floor of 1: 0.0004 seconds would give 0, so it
        // becomes 1 ms.
        invocation.timeoutMs = qMax(1, int(seconds * 1000));
    }
    const QStringList words = parser.positionalArguments();
    // Options alone, such as "--json", are a usage error.
    if (words.isEmpty())
        return usage(QStringLiteral("no command given (see tessavine-ctl --help)"));
    return command(invocation, words);
}

QString helpText()
{
    return QStringLiteral(
        "Usage: tessavine-ctl [OPTION]... COMMAND [ARGUMENT]...\n"
        "Drives the running tessavine from the command line: lists and reads devices, sets DPI stages and buttons,\n"
        "activates profiles, switches game mode and plays music.\n"
        "\n"
        "Commands:\n"
        "  list                          the attached devices\n"
        "  get DEVICE                    what DEVICE holds now: serial, firmware, profile, DPI stages, buttons\n"
        "  set DEVICE dpi STAGE VALUE    DPI stage STAGE (from 1) becomes VALUE (a multiple of 50)\n"
        "  set DEVICE button MODE BUTTON FUNCTION\n"
        "                                BUTTON (its number or name, as \"get\" shows it) of mode MODE does\n"
        "                                FUNCTION: a device function (DPI+), a key combination (Ctrl+C),\n"
        "                                a DPI step (1|800|800) or \"disabled\"\n"
        "  profile DEVICE NAME           the profile NAME of DEVICE becomes its settings\n"
        "  game-mode [on|off|default|1|2|3]\n"
        "                                game mode on or off, its default mode or game mode 1 to 3;\n"
        "                                with nothing: its state\n"
        "  music play FILE|pause|stop    plays FILE (a file of tessavine's application folder, named\n"
        "                                relative to it), pauses or stops the music\n"
        "\n"
        "DEVICE is a device's key as \"list\" shows it, or an unambiguous part of it in any case.\n"
        "\n"
        "Options:\n"
        "  --json             machine-readable output: one JSON document on standard output\n"
        "  --start            start a hidden tessavine (tessavine -autostart) when none runs\n"
        "  --timeout SECONDS  how long to wait for each answer of tessavine (default 30)\n"
        "  -h, --help         show this help and exit\n"
        "  -v, --version      show the version and exit\n"
        "\n"
        "Examples:\n"
        "  tessavine-ctl list\n"
        "  tessavine-ctl set m100 dpi 2 1600\n"
        "  tessavine-ctl set m100 button 1 16 Ctrl+C\n"
        "  tessavine-ctl --start game-mode off\n"
        "  tessavine-ctl --json get m100\n"
        "\n"
        "Exit status: 0 when done; 1 when tessavine is not running, did not answer in time or refused the\n"
        "request; 2 for bad usage. Errors are written to standard error.\n"
        "\n"
        "tessavine-ctl talks to tessavine over its socket $XDG_RUNTIME_DIR/tessavine/host, which only the\n"
        "same user can reach.\n");
}

} // namespace ctl
