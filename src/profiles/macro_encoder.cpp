/*
 * Turns a step text into device records. forEachStep() cuts the text at ')' into name(argument)
 * pieces, matches each name against a fixed table and, for key and mouse steps, swaps the argument
 * for the map's code. RecordWriter::add() then appends three items per record. encode() streams
 * steps straight into the writer and stops parsing at the item limit, while parse() collects every
 * step and encodeSteps() writes them later. Numbers computed here are lowercase hexadecimal
 * without padding or prefix, so 10 becomes "a".
 */
#include "profiles/macro_encoder.h"

#include "profiles/function_map.h"

#include <cstdint>
#include <utility>

namespace macro {
namespace {

struct StepName {
    const char16_t* name;
    StepKind kind;
    bool macrosOnly;
};

const StepName kStepNames[] = {
    { u"键盘按下", StepKind::KeyDown, false },
    { u"键盘弹起", StepKind::KeyUp, false },
    { u"延迟", StepKind::Delay, false },
    { u"鼠标按下", StepKind::MouseDown, false },
    { u"鼠标弹起", StepKind::MouseUp, false },
    { u"上滚动", StepKind::WheelUp, false },
    { u"下滚动", StepKind::WheelDown, false },
    { u"绝对定位XY", StepKind::AbsoluteXY, false },
    { u"相对定位XY", StepKind::RelativeXY, false },
    { u"弹道压枪XY", StepKind::RelativeXY, false },
    { u"向左下角修正", StepKind::SpearLB, false },
    { u"向右上角修正", StepKind::SpearRT, false },
    { u"重复播放", StepKind::Replays, true },
    { u"宏延迟", StepKind::MacrosDelay, true },
};

// The two entries marked macrosOnly match only in a MACROS text; otherwise the name is unknown and
// its piece is skipped.
bool findKind(const QString& name, bool macros, StepKind* kind)
{
    for (const StepName& entry : kStepNames) {
        if ((!entry.macrosOnly || macros) && name == QString::fromUtf16(entry.name)) {
            *kind = entry.kind;
            return true;
        }
    }
    return false;
}

bool takesKeyCode(StepKind kind)
{
    return kind == StepKind::KeyDown || kind == StepKind::KeyUp || kind == StepKind::MouseDown
        || kind == StepKind::MouseUp;
}

QString encodedHex(qint64 value)
{
    return QString::number(value, 16);
}

// Decimal, unparsable text reads as 0.
qint64 parsedNumber(const QString& text)
{
    return text.trimmed().toLongLong();
}

// Two numbers split at "," keeping empty parts; missing parts read as 0.
std::pair<qint64, qint64> pair(const QString& text)
{
    // Example: "5" gives (5, 0), and "x,7" gives (0, 7).
    const QStringList parts = text.split(QLatin1Char(','));
    return { parsedNumber(parts.value(0)), parsedNumber(parts.value(1)) };
}

// A value as the device's 16-bit two's complement word.
quint16 word(qint64 value)
{
    // Example: -3 becomes 0xFFFD, written as the items "ff" and "fd".
    return quint16(value & 0xFFFF);
}

// Keeps delays and counts within what their record items can hold.
qint64 clamp(qint64 value, qint64 high)
{
    return value < 0 ? 0 : (value > high ? high : value);
}

void appendRecord(QStringList& items, const QString& a, const QString& b, const QString& c)
{
    items << a << b << c;
}

void appendMove(QStringList& items, qint64 dx, qint64 dy)
{
    if (dx != 0) {
        const quint16 x = word(dx);
        appendRecord(items, QStringLiteral("0x85"), encodedHex(x / 256), encodedHex(x % 256));
    }
    if (dy != 0) {
        // Y is negated before encoding: dy 5 becomes word 0xFFFB, items "ff" and "fb".
        const quint16 y = word(-dy);
        appendRecord(items, QStringLiteral("0x05"), encodedHex(y / 256), encodedHex(y % 256));
    }
}

// Calls visit with each step of text, in order, until visit answers false; pieces
// after that are not looked at, so a huge text costs no more than the limit.
template <typename Visit>
void forEachStep(const QString& taskType, const QString& text, const FunctionMap& map, Visit visit)
{
    const bool macros = taskType.compare(QLatin1String("MACROS"), Qt::CaseInsensitive) == 0;
    QString source = text;
    // Each ':' opens a Replays piece, and each '+' closes it and adds a MacrosDelay piece whose
    // argument only needs to be non-empty; its record takes the segment delay instead.
    if (macros) {
        source.replace(QLatin1Char(':'), QStringLiteral("重复播放("));
        source.replace(QLatin1Char('+'), QStringLiteral(")宏延迟(10)"));
    }
    int from = 0;
    while (from < source.size()) {
        int end = source.indexOf(QLatin1Char(')'), from);
        if (end < 0)
            end = source.size();
        const QStringRef piece = source.midRef(from, end - from);
        from = end + 1;
        const int open = piece.indexOf(QLatin1Char('('));
        // No '(' or nothing before it: the piece is not a step.
        if (open <= 0)
            continue;
        const QString name = piece.left(open).trimmed().toString();
        QString argument = piece.mid(open + 1).toString().toUpper().trimmed();
        // A bare modifier is looked up as its left-hand key.
        if (argument == QLatin1String("CTRL") || argument == QLatin1String("SHIFT") || argument == QLatin1String("ALT")
            || argument == QLatin1String("WIN"))
            argument.prepend(QLatin1String("LEFT "));
        StepKind kind;
        if (!findKind(name, macros, &kind))
            continue;
        QString value = takesKeyCode(kind) ? map.taskCode(argument) : argument;
        // A key the map does not know, or an empty argument, drops the step rather than writing an
        // empty item.
        if (value.isEmpty())
            continue;
        if (!visit(Step { kind, std::move(value) }))
            return;
    }
}

} // namespace

// Collects every step with no item limit; encodeSteps() applies the limit when writing.
QVector<Step> parse(const QString& taskType, const QString& text, const FunctionMap& map)
{
    QVector<Step> steps;
    forEachStep(taskType, text, map, [&steps](Step step) {
        steps.append(std::move(step));
        return true;
    });
    return steps;
}

namespace {

// Appends the records of one step at a time, carrying the segment values of a MACROS text.
class RecordWriter {
public:
    // False once the item limit is reached: later steps are ignored.
    bool add(const Step& step);
    QStringList items;

private:
    qint64 m_segmentStart = 0;
    qint64 m_segmentDelay = 0;
};

bool RecordWriter::add(const Step& step)
{
    switch (step.kind) {
    case StepKind::KeyDown:
        appendRecord(items, QStringLiteral("0x84"), step.value, QStringLiteral("0x00"));
        break;
    case StepKind::KeyUp:
        appendRecord(items, QStringLiteral("0x04"), step.value, QStringLiteral("0x00"));
        break;
    case StepKind::MouseDown:
        appendRecord(items, QStringLiteral("0x81"), step.value, QStringLiteral("0x00"));
        break;
    case StepKind::MouseUp:
        appendRecord(items, QStringLiteral("0x01"), step.value, QStringLiteral("0x00"));
        break;
    case StepKind::WheelUp:
        appendRecord(items, QStringLiteral("0x03"), QStringLiteral("0x01"), QStringLiteral("0x00"));
        break;
    case StepKind::WheelDown:
        appendRecord(items, QStringLiteral("0x83"), QStringLiteral("0x01"), QStringLiteral("0x00"));
        break;
    case StepKind::Delay: {
        const qint64 delay = clamp(parsedNumber(step.value), 0xFFFF);
        // Low byte first, unlike positions: 300 gives the items "2c" and "1".
        appendRecord(items, QStringLiteral("0x06"), encodedHex(delay % 256), encodedHex(delay / 256));
        break;
    }
    case StepKind::AbsoluteXY: {
        const auto xy = pair(step.value);
        const quint16 x = word(xy.first);
        const quint16 y = word(xy.second);
        appendRecord(items, QStringLiteral("0x82"), encodedHex(x / 256), encodedHex(x % 256));
        appendRecord(items, QStringLiteral("0x02"), encodedHex(y / 256), encodedHex(y % 256));
        break;
    }
    case StepKind::RelativeXY: {
        const auto d = pair(step.value);
        appendMove(items, d.first, d.second);
        break;
    }
    case StepKind::SpearLB:
    case StepKind::SpearRT: {
        const auto ab = pair(step.value);
        // A zero second value writes nothing; otherwise both values are taken as magnitudes, so
        // "3,-4" gives the same move as "3,4".
        if (ab.second == 0)
            break;
        const qint64 a = ab.first < 0 ? -ab.first : ab.first;
        const qint64 b = ab.second < 0 ? -ab.second : ab.second;
        // appendMove negates its dy: pass the opposite of the wanted Y.
        if (step.kind == StepKind::SpearLB)
            appendMove(items, -a, -b);
        else
            appendMove(items, a, b);
        break;
    }
    case StepKind::Replays: {
        const QStringList parts = step.value.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        const qint64 count = clamp(parsedNumber(parts.value(0)), 0xFF);
        // The record carries the previous segment start (0 before the first) and the count, both
        // capped at 255.
        appendRecord(items, QStringLiteral("0x0A"), encodedHex(clamp(m_segmentStart, 0xFF)), encodedHex(count));
        // One more than the records written so far: after a first Replays record alone, 3 items
        // give 3/3 - 1 + 2 = 2.
        m_segmentStart = items.size() / 3 - 1 + 2;
        // Remembered for each MacrosDelay record until the next Replays; "3|50" sets a count of 3
        // and a delay of 50.
        m_segmentDelay = clamp(parsedNumber(parts.value(1)), 0xFFFF);
        break;
    }
    case StepKind::MacrosDelay:
        appendRecord(items, QStringLiteral("0x06"), encodedHex(m_segmentDelay % 256), encodedHex(m_segmentDelay / 256));
        break;
    }
    // Checked after appending, so the step that reaches the limit is kept whole and the list can
    // pass kItemLimit by up to one step's items.
    return items.size() < kItemLimit;
}

} // namespace

QStringList encodeSteps(const QVector<Step>& steps)
{
    RecordWriter writer;
    for (const Step& step : steps) {
        if (!writer.add(step))
            break;
    }
    return writer.items;
}

QString encode(const QString& taskType, const QString& text, const FunctionMap& map)
{
    RecordWriter writer;
    // Returning the writer's answer ends parsing at the limit, so a long text is not read past it.
    forEachStep(taskType, text, map, [&writer](const Step& step) { return writer.add(step); });
    return writer.items.join(QLatin1Char(','));
}

} // namespace macro
