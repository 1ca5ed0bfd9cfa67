/*
 * Turns the client's command line into AppOptions and supplies the --help and --version texts.
 * commandLine converts argv to strings, and parseAppOptions walks them once from left to right. On
 * that walk, value options may consume the following argument, and every problem is collected in
 * errors rather than stopping at the first. After the walk it checks the --input and
 * --input-source values. Qt's own options are recognised by name through two tables, so they are
 * not reported as unknown.
 */
#include "app/app_options.h"

namespace {

// Qt's own command-line options (QGuiApplication and QApplication), with one dash or two.
const char* const kQtValueOptions[] = { "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "display", "geometry", "title", "style", "stylesheet", "session" };
// Matched against the name qtOptionName gives, so "-reverse", "--reverse" and even "-reverse=x"
// are all skipped as flags, while a name in the value table makes the parser also swallow the
// following argument.
const char* const kQtFlags[] = { "reverse", "widgetcount", "nograb", "dograb", "sync" };

// The name of a Qt option ("-platform", "--platform"), or empty.
QString qtOptionName(const QString& arg)
{
    // A plain word yields an empty name, which matches neither table, so the caller reports it as
    // an unexpected argument rather than an unknown option.
    if (!arg.startsWith(QLatin1Char('-')))
        return QString();
    // Strips one dash or two, then keeps what precedes the first '=': "--platform=xcb" gives
    // "platform", "-display" gives "display".
    return arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
}

bool isQtOption(const QString& name, const char* const* begin, const char* const* end)
{
    for (const char* const* it = begin; it != end; ++it) {
        if (name == QLatin1String(*it))
            return true;
    }
    return false;
}

} // namespace

AppOptions parseAppOptions(const QStringList& arguments)
{
    AppOptions options;
    // Accepts "NAME=VALUE" and "NAME VALUE", and returns true whenever the argument is this
    // option, even with its value missing, so the caller's else-if chain stops there. For
    // {"tessavine", "--lab", "a.lab"} it is called with i = 1, sets lab to "a.lab" and leaves i =
    // 2, and the loop's ++i then moves to 3.
    const auto valueOption = [&](int& i, const QString& name, QString* target) {
        const QString& arg = arguments.at(i);
        // Matching "NAME=" rather than a bare prefix keeps "--input" from claiming
        // "--input-source" or "--input-log".
        if (arg.startsWith(name + QLatin1Char('='))) {
            *target = arg.mid(name.size() + 1);
            return true;
        }
        if (arg != name)
            return false;
        // The next argument is taken as the value whatever it looks like, even when it starts with
        // a dash.
        if (i + 1 < arguments.size())
            *target = arguments.at(++i);
        else
            options.errors.append(name + QStringLiteral(" needs a value"));
        return true;
    };
    // Argument 0 counts for "-autostart" too: the check runs over every argument.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("-autostart"))
            options.autostart = true;
        // Index 0 is the program name kept by commandLine and is never parsed as an option.
        if (i == 0 || arg == QLatin1String("-autostart"))
            continue;
        // Receives the values of Qt's own value options, which this parser only steps over.
        QString ignored;
        if (arg == QLatin1String("--headless"))
            options.headless = true;
        else if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            options.help = true;
        else if (arg == QLatin1String("--version"))
            options.version = true;
        else if (arg == QLatin1String("--doctor"))
            options.doctor = true;
        else if (arg == QLatin1String("--crash-for-test"))
            options.crashForTest = true;
        else if (arg == QLatin1String("--mouse-cursor-change-disabled"))
            options.mouseCursorChangeDisabled = true;
        else if (arg.startsWith(QLatin1String("--url=")))
            options.url = arg.mid(6);
        else if (valueOption(i, QStringLiteral("--app-dir"), &options.appDir))
            continue;
        else if (valueOption(i, QStringLiteral("--lab"), &options.lab))
            continue;
        else if (valueOption(i, QStringLiteral("--device-library"), &options.deviceLibrary))
            continue;
        else if (valueOption(i, QStringLiteral("--input"), &options.input))
            continue;
        else if (valueOption(i, QStringLiteral("--input-source"), &options.inputSource))
            continue;
        else if (valueOption(i, QStringLiteral("--input-log"), &options.inputLog))
            continue;
        else if (valueOption(i, QStringLiteral("--host-socket"), &options.hostSocket))
            continue;
        else if (QString seconds; valueOption(i, QStringLiteral("--release-page-after"), &seconds)) {
            // With a missing value, seconds stays empty, the lambda has already reported "needs a
            // value", and the default 60 is kept; "--release-page-after=" with nothing after the
            // '=' also keeps 60 but adds no error.
            bool ok = false;
            if (!seconds.isEmpty())
                options.releasePageAfter = seconds.toInt(&ok, 10);
            // Text such as "5s" makes toInt return 0 with ok false, so the field already holds 0
            // when the error is added; "-5" parses but is refused here after being stored.
            if (!seconds.isEmpty() && (!ok || options.releasePageAfter < 0))
                options.errors.append(QStringLiteral("--release-page-after must be a number of seconds, 0 or more"));
        } else if (const QString name = qtOptionName(arg);
                   isQtOption(name, std::begin(kQtValueOptions), std::end(kQtValueOptions))) {
            // For "-platform xcb" the argument itself serves as the option name, so it equals that
            // name and "xcb" is consumed into ignored; at the end of the list "-platform needs a
            // value" is reported instead.
            if (!arg.contains(QLatin1Char('=')))
                valueOption(i, arg, &ignored);
        } else if (isQtOption(name, std::begin(kQtFlags), std::end(kQtFlags)))
            continue;
        else if (arg.startsWith(QLatin1Char('-')))
            options.errors.append(QStringLiteral("unknown option '") + arg + QLatin1Char('\''));
        else
            options.errors.append(QStringLiteral("unexpected argument '") + arg + QLatin1Char('\''));
    }
    // Checked once after the walk, so only the last --input given is validated; an empty value
    // such as "--input=" fails too.
    static const QStringList inputs { QStringLiteral("auto"), QStringLiteral("x11"), QStringLiteral("evdev"),
        QStringLiteral("none") };
    if (!inputs.contains(options.input))
        options.errors.append(QStringLiteral("--input must be auto, x11, evdev or none"));
    // Only the "script:" prefix is checked; the file part may be empty.
    if (!options.inputSource.isEmpty() && !options.inputSource.startsWith(QLatin1String("script:")))
        options.errors.append(QStringLiteral("--input-source must be script:FILE"));
    return options;
}

// The option spellings listed here match what parseAppOptions accepts, including single-dash
// -autostart and only the "=" form of --url.
QString usageText()
{
    // Laid out for help2man: a usage line, a description, then option lines indented by two.
    return QStringLiteral(
        "Usage: tessavine [OPTION]...\n"
        "Configure USB gaming mice and keyboards: button assignments, DPI steps, lighting,\n"
        "macros and firmware, in a desktop window that shows the device pages.\n"
        "\n"
        "Options:\n"
        "  --app-dir DIR           keep page files, saved files and updates in DIR; its own\n"
        "                          theme.pak and theme.dat are used first\n"
        "  --lab FILE              simulate the devices of the device lab FILE\n"
        "  --device-library PATH   reach devices through the device library PATH\n"
        "  --headless              the scripting console: page requests on standard input,\n"
        "                          replies and events as JSON lines on standard output\n"
        "  --doctor                check device access, virtual input, display, tray, sound,\n"
        "                          notifications and the device library, and say what to fix\n"
        "  --input auto|x11|evdev|none\n"
        "                          the virtual keyboard and mouse of macros and the key filter\n"
        "                          of game mode (auto: the X server when there is a display;\n"
        "                          the console takes none unless --input names a backend);\n"
        "                          in game mode, both Ctrl keys + Escape let every device go\n"
        "  --input-source script:FILE\n"
        "                          the input lab: game-mode strokes from the JSON lines of FILE\n"
        "  --input-log FILE        the input lab: every effect of the input path as JSON lines\n"
        "                          in FILE instead of input\n"
        "  -autostart              start hidden, with only the tray icon (the desktop's\n"
        "                          autostart entry uses it)\n"
        "  --url=URL               the page reloaded after the page renderer crashed\n"
        "  --mouse-cursor-change-disabled\n"
        "                          pages cannot change the pointer's shape\n"
        "  --release-page-after SECONDS\n"
        "                          once the window has been hidden this long (default 60),\n"
        "                          its process ends (pages, renderer, browser engine) until\n"
        "                          it is shown again; 0 keeps it\n"
        "  -h, --help              show this help and exit\n"
        "  --version               show the version and exit\n"
        "\n"
        "Qt's own options (-platform NAME, -display DISPLAY, -style NAME, ...) are accepted;\n"
        "browser engine switches go in QTWEBENGINE_CHROMIUM_FLAGS. Any other option is refused.\n"
        "\n"
        "Files:\n"
        "  An installed tessavine reads its data from PREFIX/share/tessavine and keeps the\n"
        "  user's files in $XDG_DATA_HOME/tessavine, its log in $XDG_STATE_HOME/tessavine and\n"
        "  its cache in $XDG_CACHE_HOME/tessavine; a portable copy keeps everything in its\n"
        "  own folder.\n"
        "\n"
        "Environment:\n"
        "  TESSAVINE_LAB             the device lab when --lab is not given\n"
        "  TESSAVINE_DEVICE_LIBRARY  the device library when --device-library is not given\n"
        "\n"
        "Exit status: 0 on success, 1 when the client or a --doctor check fails, 2 for a bad\n"
        "command line.\n");
}

QString versionText()
{
    // TESSAVINE_VERSION is joined to the neighbouring literals at compile time, so it has to
    // expand to a string literal.
    return QStringLiteral("tessavine " TESSAVINE_VERSION "\n"
                          "Desktop configuration client for USB gaming mice and keyboards.\n");
}

QStringList commandLine(int argc, char** argv)
{
    QStringList arguments;
    // argv[0] is kept because parseAppOptions expects the program name at index 0.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
