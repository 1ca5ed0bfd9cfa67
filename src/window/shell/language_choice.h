#pragma once

#include <QLocale>
#include <QString>

namespace shell {

// One text in the languages the client's own windows speak.
struct Translations {
    const char16_t* zh;
    const char16_t* en;
    const char16_t* fr;
};

// English or French where the locale asks for them, the client's Chinese otherwise. Header-only, so programs
// of their own (the crash reporter) speak as the tray does without linking the shell.
inline QString inLanguageOf(const Translations& text, const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::English:
        return QString::fromUtf16(text.en);
    case QLocale::French:
        return QString::fromUtf16(text.fr);
    default:
        return QString::fromUtf16(text.zh);
    }
}

} // namespace shell
