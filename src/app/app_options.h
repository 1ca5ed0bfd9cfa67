#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the client. Qt's own options are accepted and left to
// the application object; anything else unknown is an error.
struct AppOptions {
    bool headless = false;
    bool autostart = false; // "-autostart", exactly
    bool help = false; // -h, --help
    bool version = false; // --version
    bool doctor = false; // --doctor
    bool crashForTest = false; // --crash-for-test (hidden): crash on purpose once the crash handler is in
    QString appDir; // --app-dir DIR; empty: the layout's own application folder
    QString lab; // --lab FILE
    QString deviceLibrary; // --device-library PATH
    QString url; // engine switch "--url=URL": the page reloaded after a renderer crash
    bool mouseCursorChangeDisabled = false; // engine switch "--mouse-cursor-change-disabled"
    QString input = QStringLiteral("auto"); // --input auto|x11|evdev|none: the real input backends
    QString inputSource; // --input-source script:FILE, the input lab's strokes
    QString inputLog; // --input-log FILE, the input lab's effects
    QString hostSocket; // --host-socket PATH: the window process's link to the host that started it
    int releasePageAfter = 60; // --release-page-after SECONDS: pages of a window hidden this long go; 0 never
    QStringList errors; // unknown options, stray arguments, options missing their value
};

AppOptions parseAppOptions(const QStringList& arguments);
// The command line as main() receives it, in the locale's encoding.
QStringList commandLine(int argc, char** argv);

// The text of --help; the manual page tessavine(1) is made from it at build time.
QString usageText();
// The text of --version: "tessavine VERSION" and a line of what it is.
QString versionText();
