#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class ProcessLauncher;

// What a "shortcut" action starts: one of the desktop's own programs (the first candidate
// installed) with its arguments, or, for any other value, the address "file:///" + value opened
// by the desktop's handler.
struct ShortcutProgram {
    QStringList candidates; // empty: open url instead
    QStringList arguments;
    QUrl url;
};

ShortcutProgram shortcutProgram(const QString& value);

// The full path of an installed program's name; empty when it is not installed.
using ExecutableFinder = std::function<QString(const QString& name)>;

// Starts what the shortcut value names through launcher (never through a shell); empty when it
// started, else a line for the log that says what was missing or failed.
QString launchShortcut(const QString& value, ProcessLauncher& launcher, const ExecutableFinder& findExecutable);
