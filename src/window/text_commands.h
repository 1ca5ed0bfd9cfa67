#pragma once

#include "engine/browser_client.h"

#include <QString>
#include <QVector>

class QWidget;

// The four window commands a page sends as plain text. "MoveWindow" queries and
// the exact minimise text are taken as they arrive, before any other query is
// posted (a page that drags its title bar sends a stream of moves);
// "maxsizeWindow" and "restoreWindow" travel with the posted queries and are
// read by the window (geometryCommand()).
class WindowTextCommands : public engine::QueryInterceptor {
public:
    // Moves and answers "" for a move of four numbers (no answer otherwise); toggles minimised for the exact
    // minimise text (no answer). False for every other query.
    bool interceptQuery(QWidget* topWindow, const QString& request, const engine::QueryCallbackPtr& callback) override;
};

// Reads the numbers of a window-move query after its word and separator:
// integers, each optionally followed by one ",". Reading stops at the first
// text that is not a number.
QVector<int> parseMoveNumbers(const QString& text);

enum class GeometryCommand { None, Maximise, Restore };

// Whether a posted query text maximises or restores the window. The two words match anywhere in a raw text,
// but a command object naming another command is that command, whatever its members contain.
GeometryCommand geometryCommand(const QString& text, bool isCommand, const QString& funcName);
