#include "macros/shortcut_program.h"

ShortcutProgram shortcutProgram(const QString& value)
{
    ShortcutProgram program;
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
    else if (value == QLatin1String("mail"))
        program.candidates = QStringList { QStringLiteral("xdg-email") };
    else
        program.url = QUrl(QStringLiteral("file:///") + value);
    return program;
}
