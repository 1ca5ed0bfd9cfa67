#pragma once

#include <QString>

// What closing the main window does. With a tray host the window hides there and the icon brings it
// back; without one the window could not be reached again, so closing quits. The tray, the "CloseX"
// command and the doctor all ask here, so what the client says and what it does stay one thing.
enum class CloseAction { HideToTray, Quit };

inline CloseAction closeAction(bool trayHostRunning)
{
    return trayHostRunning ? CloseAction::HideToTray : CloseAction::Quit;
}

// The action in words, as the doctor and the log say it.
inline QString closeActionText(CloseAction action)
{
    return action == CloseAction::HideToTray
        ? QStringLiteral("closing the window hides it to the tray (quit from the tray icon's menu, or Ctrl+Q in the "
                         "window)")
        : QStringLiteral("closing the window quits tessavine");
}
