/*
 * Maps a shortcut value to the programs that could serve it, or to a file URL for anything else,
 * and launches it. launchShortcut tries the candidates in order through findExecutable and starts
 * the first one found. It returns an empty string on success and a message naming the value
 * otherwise.
 */
#include "macros/shortcut_program.h"

#include "platform/process_launcher.h"

ShortcutProgram shortcutProgram(const QString& value)
{
    ShortcutProgram program;
    // Values are compared exactly and case-sensitively, and each candidate list is in order of
    // preference.
    if (value == QLatin1String("calculatrice"))
        program.candidates
            = QStringList { QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
                  QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc") };
    else if (value == QLatin1String("notepad"))
        program.candidates = QStringList { QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),
            QStringLiteral("kwrite"), QStringLiteral("kate"), QStringLiteral("mousepad"), QStringLiteral("pluma"),
            QStringLiteral("xed"), QStringLiteral("leafpad"), QStringLiteral("featherpad") };
    else if (value == QLatin1String("stikynot"))
        program.candidates = QStringList { QStringLiteral("gcolor3"), QStringLiteral("kcolorchooser"),
            QStringLiteral("gpick"), QStringLiteral("xpad"), QStringLiteral("knotes"), QStringLiteral("gnote") };
    else if (value == QLatin1String("mail")) {
        // An address without recipients: the mail handler opens an empty message.
        program.candidates = QStringList { QStringLiteral("xdg-email") };
        program.arguments = QStringList { QStringLiteral("mailto:") };
    } else
        program.url = QUrl(QStringLiteral("file:///") + value);
    return program;
}

QString launchShortcut(const QString& value, ProcessLauncher& launcher, const ExecutableFinder& findExecutable)
{
    const ShortcutProgram program = shortcutProgram(value);
    if (program.candidates.isEmpty()) {
        if (launcher.openUrl(program.url))
            return {};
        return QStringLiteral("shortcut %1: no handler opened %2").arg(value, program.url.toString());
    }
    // Only the first installed candidate is tried: if it fails to start, the later ones are not
    // attempted.
    for (const QString& candidate : program.candidates) {
        const QString path = findExecutable(candidate);
        // An empty path means the candidate is not installed.
        if (path.isEmpty())
            continue;
        if (launcher.start(path, program.arguments) == ProcessLauncher::Launch::FailedToStart)
            return QStringLiteral("shortcut %1: %2 did not start").arg(value, path);
        return {};
    }
    return QStringLiteral("shortcut %1: none of %2 is installed")
        .arg(value, program.candidates.join(QLatin1String(", ")));
}
