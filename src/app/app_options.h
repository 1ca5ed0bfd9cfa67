#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the client. Anything else on it (engine
// switches, unknown options) is left for others and ignored here.
struct AppOptions {
    bool headless = false;
    bool autostart = false; // "-autostart", exactly
    QString appDir; // --app-dir DIR; empty: the executable's folder
    QString lab; // --lab FILE
    QString deviceLibrary; // --device-library PATH
    QString url; // engine switch "--url=URL": the page reloaded after a renderer crash
    bool mouseCursorChangeDisabled = false; // engine switch "--mouse-cursor-change-disabled"
    QString input = QStringLiteral("auto"); // --input auto|x11|evdev|none: the real input backends
    QString inputSource; // --input-source script:FILE, the input lab's strokes
    QString inputLog; // --input-log FILE, the input lab's effects
    QStringList errors; // options missing their value
};

AppOptions parseAppOptions(const QStringList& arguments);
