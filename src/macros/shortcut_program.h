#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// What a "shortcut" action starts: one of the desktop's own programs (the first candidate
// found on the path), or, for any other value, the address "file:///" + value opened by the
// desktop's handler.
struct ShortcutProgram {
    QStringList candidates; // empty: open url instead
    QUrl url;
};

ShortcutProgram shortcutProgram(const QString& value);
