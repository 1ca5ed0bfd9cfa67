/*
 * Turns one button assignment's texts into the comma-separated byte list the device stores.
 * encode() picks a code by task type, and buildRecord() wraps macros in a slot header and puts an
 * eleven-item play header in front. The message helpers give the text the page shows for each
 * outcome. Items appear either with a 0x prefix or as bare hexadecimal digits within the same
 * list. multimediaData() shapes the data of the separate multimedia/DPI property write.
 */
#include "profiles/assignment_encoder.h"

#include "profiles/function_map.h"
#include "profiles/macro_encoder.h"

#include <QStringList>

namespace assignment {
namespace {

QString hex(qint64 value)
{
    return QString::number(value, 16);
}

// The high byte of a 16-bit value, written 0x00 when it is zero.
QString highByte(qint64 value)
{
    // For example, 300 gives "1" and 16 gives "0x00"; other values go out as bare hex digits
    // without 0x.
    return value / 256 == 0 ? QStringLiteral("0x00") : hex(value / 256);
}

bool isHexText(const QString& text)
{
    // Empty text passes.
    for (const QChar c : text) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

bool isMacro(const QString& taskType)
{
    return taskType == QLatin1String("MACRO");
}
bool isMacros(const QString& taskType)
{
    return taskType == QLatin1String("MACROS");
}

} // namespace

QString hotkeyCode(const QString& task, const FunctionMap& map)
{
    QStringList codes;
    const QStringList parts = task.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        codes.append(map.taskCode(part));
    // Joining and splitting again flattens task codes that hold several items and drops empty
    // codes.
    QStringList items = codes.join(QLatin1Char(',')).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A lone code goes in the key place, so "0x06" becomes "0x02,0x00,0x06,0x00"; only the first
    // three items are kept.
    if (items.size() == 1)
        items.prepend(QStringLiteral("0x00"));
    while (items.size() < 3)
        items.append(QStringLiteral("0x00"));
    return QStringLiteral("0x02,") + items.at(0) + QLatin1Char(',') + items.at(1) + QLatin1Char(',') + items.at(2);
}

std::optional<QString> dpiCode(const QString& task)
{
    const QStringList parts = task.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return std::nullopt;
    bool okN = false, okX = false, okY = false;
    const int n = parts.at(0).toInt(&okN);
    // Values count in steps of 50, truncated: 800 and 849 both give 16.
    const qint64 x = parts.at(1).toLongLong(&okX) / 50;
    qint64 y = parts.at(2).toLongLong(&okY) / 50;
    if (!okN || !okX || !okY || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF)
        return std::nullopt;
    // With n of 1 the Y value is ignored and X is written twice. For example, "2|800|1600" gives
    // "2,10,0x00,20,0x00,0x00,0x00,0x00".
    if (n == 1)
        y = x;
    return parts.at(0) + QLatin1Char(',') + hex(x % 256) + QLatin1Char(',') + highByte(x) + QLatin1Char(',')
        + hex(y % 256) + QLatin1Char(',') + highByte(y) + QStringLiteral(",0x00,0x00,0x00");
}

std::optional<QString> encode(const QString& taskType, const QString& task, const FunctionMap& map)
{
    const QString type = taskType.toUpper();
    if (type == QLatin1String("MOUSE") || type == QLatin1String("MACROFUN"))
        return map.taskCode(task);
    if (type == QLatin1String("HOTKEY") || type == QLatin1String("KEYBOARD"))
        return hotkeyCode(task, map);
    if (isMacro(type) || isMacros(type))
        return macro::encode(type, task, map);
    if (type == QLatin1String("MULTIMEDIA"))
        return task;
    if (type == QLatin1String("DPI"))
        return dpiCode(task);
    // Any type not listed gives an empty code, which buildRecord() turns into the clear record.
    return QString();
}

QString clearRecord()
{
    QStringList items;
    for (int i = 0; i < 15; ++i)
        items.append(QStringLiteral("0x00"));
    return items.join(QLatin1Char(','));
}

Record buildRecord(const Request& request, const FunctionMap& map)
{
    const QString type = request.taskType.toUpper();
    const std::optional<QString> encoded = encode(type, request.task, map);
    if (!encoded)
        return {};
    QString code = *encoded;

    if (isMacro(type) || isMacros(type)) {
        const QStringList items = code.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // An empty macro would leave a dangling item; a longer one would run into
        // the next slot; a slot past 0xFF would land in another one.
        bool okIndex = false, okMode = false;
        // For example, taskIndex 3 and mode 0 give slot 92, written "5c".
        const int slot = request.taskIndex.toInt(&okIndex) + request.mode.toInt(&okMode) + 89;
        if (items.isEmpty() || items.size() > kMacroSlotBytes || !okIndex || !okMode || slot < 0 || slot > 0xFF)
            return {};
        const int n = items.size();
        // MACRO writes the item count and 0x00; MACROS writes the count low byte first over two
        // items, so 200 items give "c8,0".
        const QString length = isMacro(type) ? QString(hex(n) + QStringLiteral(",0x00"))
                                             : QString(hex(n % 256) + QLatin1Char(',') + hex(n / 256));
        code = QStringLiteral("0x04,") + hex(slot) + QLatin1Char(',') + length + QLatin1Char(',')
            + items.join(QLatin1Char(','));
    }

    // An empty code writes fifteen zero items instead of a header and code.
    if (code.isEmpty())
        return { Action::Clear, clearRecord(), 15 };

    const QString target = (!request.pointTo.isEmpty() && request.pointTo == QStringLiteral("左键"))
        ? QStringLiteral("0x01")
        : QStringLiteral("0x00");
    QString header;
    // Codes starting 0x01 get a header with zero play type and count, and their play count is not
    // checked.
    if (code.startsWith(QLatin1String("0x01"))) {
        header = QStringLiteral("0x01,0,0,0,0,") + target;
    } else {
        // The count is one record byte: larger counts would wrap.
        const qint64 playCount = request.playCount.toLongLong();
        if (playCount < 0 || playCount > 0xFF)
            return {};
        header = QStringLiteral("0x01,") + request.playType + QLatin1Char(',') + hex(playCount)
            + QStringLiteral(",0,0,") + target;
    }
    // The header always has eleven items: marker, play type, count, two zeros, target and five
    // zeros. The count is the total, for example 15 for a four-item code.
    header += QStringLiteral(",0x00,0x00,0x00,0x00,0x00");
    const QString record = header + QLatin1Char(',') + code;
    return { Action::Write, record, int(record.split(QLatin1Char(','), Qt::SkipEmptyParts).size()) };
}

QString writtenMessage(const QString& playType, const QString& playCount, const QString& playDelay)
{
    // Types 1 and 2 report the play count, and 3 and 4 the loop delay; any other type gives an
    // empty text.
    if (playType == QLatin1String("1"))
        return QStringLiteral("设置成功:请点击执行,命令会执行（") + playCount + QStringLiteral("）次");
    if (playType == QLatin1String("2"))
        return QStringLiteral("设置成功:请按下弹起执行,命令会执行（") + playCount + QStringLiteral("）次");
    if (playType == QLatin1String("3"))
        return QStringLiteral("设置成功:请按住循环执行,松开停止,循环延迟时间（") + playDelay + QStringLiteral("）毫秒");
    if (playType == QLatin1String("4"))
        return QStringLiteral("设置成功:请点击循环执行,再次点击停止,循环延迟时间（") + playDelay
            + QStringLiteral("）毫秒");
    return QString();
}

QString failedMessage()
{
    return QStringLiteral("设置失败");
}

QString clearedMessage(bool ok)
{
    return ok ? QStringLiteral("清除成功!") : QStringLiteral("清除失败!");
}

std::optional<QString> multimediaData(const QString& data, const QString& length)
{
    QString result = data;
    // Six characters must all be hex digits and are split into three pairs, so "1A2B3C" becomes
    // "1A,2B,3C".
    if (data.size() == 6) {
        if (!isHexText(data))
            return std::nullopt;
        result = data.mid(0, 2) + QLatin1Char(',') + data.mid(2, 2) + QLatin1Char(',') + data.mid(4, 2);
    }
    // Length 5 replaces any earlier result with the DPI form: "800" gives 16, written
    // "0x01,10,0x00,10,0x00", the step twice.
    if (length == QLatin1String("5")) {
        bool ok = false;
        const qint64 value = data.toLongLong(&ok) / 50;
        if (!ok || value < 0 || value > 0xFFFF)
            return std::nullopt;
        const QString lo = hex(value % 256);
        const QString hi = highByte(value);
        result = QStringLiteral("0x01,") + lo + QLatin1Char(',') + hi + QLatin1Char(',') + lo + QLatin1Char(',') + hi;
    }
    return result;
}

} // namespace assignment
