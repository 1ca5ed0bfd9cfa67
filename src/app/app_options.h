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
    QStringList errors; // options missing their value
};

AppOptions parseAppOptions(const QStringList& arguments);
