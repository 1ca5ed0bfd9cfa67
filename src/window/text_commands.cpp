/*
 * Recognises the window commands that pages send as plain text. Move and minimise queries are
 * acted on at once by interceptQuery. geometryCommand classifies maximise and restore for the
 * window's own message handler. parseMoveNumbers turns the move arguments into integers;
 * interceptQuery applies four of them as an offset from the current position plus a new size for
 * the top window.
 */
#include "window/text_commands.h"

#include <QWidget>

#include <limits>

namespace {
const QString kMoveWindow = QStringLiteral("MoveWindow");
const QString kMinimise = QStringLiteral("{\"FuncName\":\"MinisizeWindow\"}");
const QString kMaximise = QStringLiteral("maxsizeWindow");
const QString kRestore = QStringLiteral("restoreWindow");
} // namespace

// Each pass skips spaces, takes an optional sign and a run of digits, and appends the value; one
// following comma is skipped. Example: " 10, -5,300 400" gives [10, -5, 300, 400], and "3,x" gives
// [3].
QVector<int> parseMoveNumbers(const QString& text)
{
    QVector<int> numbers;
    int i = 0;
    const int n = text.size();
    while (true) {
        while (i < n && text[i].isSpace())
            ++i;
        int start = i;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            ++i;
        const int digitsStart = i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++i;
        // A lone sign or any other non-digit ends the list without an error, so a bad argument
        // only yields fewer numbers.
        if (i == digitsStart)
            break;
        bool ok = false;
        const qlonglong value = text.midRef(start, i - start).toLongLong(&ok);
        // A value outside the int range, such as 3000000000, ends the list instead of wrapping.
        if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            break;
        numbers.append(int(value));
        if (i < n && text[i] == QLatin1Char(','))
            ++i;
    }
    return numbers;
}

bool WindowTextCommands::interceptQuery(
    QWidget* topWindow, const QString& request, const engine::QueryCallbackPtr& callback)
{
    if (request.startsWith(kMoveWindow)) {
        // The +1 drops the one separator after the word. The move happens only when exactly four
        // numbers arrive, but any query starting with the word is taken either way.
        const QVector<int> numbers = parseMoveNumbers(request.mid(kMoveWindow.size() + 1));
        if (numbers.size() == 4) {
            if (topWindow) {
                // For pos (100,50), "MoveWindow 5,-10,800,600" moves the window to (105,40) and
                // sizes it 800x600.
                topWindow->move(topWindow->pos() + QPoint(numbers[0], numbers[1]));
                topWindow->resize(numbers[2], numbers[3]);
            }
            if (callback)
                callback->success(QString());
        }
        return true;
    }
    // Only this exact text matches; the same object with other spacing or members is not taken
    // here.
    if (request == kMinimise) {
        if (topWindow) {
            if (topWindow->isMinimized())
                topWindow->showNormal();
            else
                topWindow->showMinimized();
        }
        return true;
    }
    return false;
}

GeometryCommand geometryCommand(const QString& text, bool isCommand, const QString& funcName)
{
    // A parsed command object with any other FuncName is never a geometry command. Raw text and
    // objects named after either word are then matched by substring, with maximise checked first.
    if (isCommand && funcName != kMaximise && funcName != kRestore)
        return GeometryCommand::None;
    if (text.contains(kMaximise))
        return GeometryCommand::Maximise;
    if (text.contains(kRestore))
        return GeometryCommand::Restore;
    return GeometryCommand::None;
}
