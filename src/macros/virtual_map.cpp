/*
 * Turns the page's XML map text into key assignments and holds the current map for readers.
 * parseVirtualMap loads the text with pugixml, enforces the byte, key and action limits, and hands
 * each key's type and child value to parseAssignment. parseAssignment chooses a helper by type:
 * macroSteps for step lists, keyCombination for '+'-joined keys, mouseClick for button texts.
 * VirtualMap builds each new map aside, swaps its shared pointer under the mutex and raises the
 * generation, so readers know to take a fresh snapshot.
 */
#include "macros/virtual_map.h"

#include <QHash>

#include <pugixml.hpp>

namespace {

// Maps macro step names to the action kinds the executor plays; two different step names both
// become RelativeXY.
const QHash<QString, QString>& stepKinds()
{
    static const QHash<QString, QString> kinds {
        { QStringLiteral("键盘按下"), QStringLiteral("KeybroadDown") },
        { QStringLiteral("键盘弹起"), QStringLiteral("KeybroadUp") },
        { QStringLiteral("鼠标按下"), QStringLiteral("MouseDown") },
        { QStringLiteral("鼠标弹起"), QStringLiteral("MouseUp") },
        { QStringLiteral("上滚动"), QStringLiteral("WheelUp") },
        { QStringLiteral("下滚动"), QStringLiteral("WheelDown") },
        { QStringLiteral("绝对定位XY"), QStringLiteral("AbsoluteXY") },
        { QStringLiteral("相对定位XY"), QStringLiteral("RelativeXY") },
        { QStringLiteral("弹道压枪XY"), QStringLiteral("RelativeXY") },
        { QStringLiteral("延迟"), QStringLiteral("DelayTime") },
    };
    return kinds;
}

// Only key and button steps carry a key name that must become a HID code; every other step keeps
// its argument as text.
bool takesCode(const QString& kind)
{
    return kind == QLatin1String("KeybroadDown") || kind == QLatin1String("KeybroadUp")
        || kind == QLatin1String("MouseDown") || kind == QLatin1String("MouseUp");
}

MacroActions macroSteps(const QString& value, const HidCodeLookup& lookup)
{
    MacroActions actions;
    // Splitting on ')' leaves pieces such as "键盘按下(ctrl". Here the name is "键盘按下" and the argument
    // "CTRL" becomes "LEFT CTRL", giving KeybroadDown with lookup("LEFT CTRL").
    const QStringList pieces = value.split(QLatin1Char(')'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const int open = piece.indexOf(QLatin1Char('('));
        // Skips pieces with no '(' and pieces with nothing before it.
        if (open <= 0)
            continue;
        const QString name = piece.left(open).trimmed();
        QString argument = piece.mid(open + 1).toUpper().trimmed();
        // Bare modifier names are taken as the left-hand key.
        if (argument == QLatin1String("CTRL") || argument == QLatin1String("SHIFT") || argument == QLatin1String("ALT")
            || argument == QLatin1String("WIN"))
            argument.prepend(QStringLiteral("LEFT "));
        const QString kind = stepKinds().value(name);
        const QString actionValue = takesCode(kind) ? lookup(argument) : argument;
        // Unknown step names and key names the lookup cannot resolve are dropped one by one; the
        // rest of the macro still loads.
        if (!kind.isEmpty() && !actionValue.isEmpty())
            actions.append({ kind, actionValue });
    }
    return actions;
}

QString keyCombination(const QString& value, const HidCodeLookup& lookup)
{
    const QStringList parts = value.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    QString result;
    for (int i = 0; i < parts.size(); ++i) {
        // Each part is upper-cased and trimmed before lookup, and parts the lookup does not know
        // add nothing.
        const QString code = lookup(parts.at(i).toUpper().trimmed());
        if (code.isEmpty())
            continue;
        result += code;
        if (i != parts.size() - 1)
            result += QLatin1Char(',');
    }
    return result;
}

// Only these exact texts, empty parentheses included, give a button value; any other text gives an
// empty string.
QString mouseClick(const QString& value)
{
    static const QHash<QString, QString> buttons {
        { QStringLiteral("单击左键()"), QStringLiteral("1") },
        { QStringLiteral("单击右键()"), QStringLiteral("2") },
        { QStringLiteral("单击中键()"), QStringLiteral("4") },
        { QStringLiteral("单击前进键()"), QStringLiteral("10") },
        { QStringLiteral("单击后退键()"), QStringLiteral("8") },
    };
    return buttons.value(value);
}

// A decimal attribute; what does not parse reads as 0.
int number(const pugi::xml_node& key, const char* name)
{
    bool ok = false;
    const int value = QString::fromUtf8(key.attribute(name).value()).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

MacroActions parseAssignment(const QString& type, const QString& value, const HidCodeLookup& lookup)
{
    if (type == QLatin1String("macro"))
        return macroSteps(value, lookup);
    // A macrofun value other than the two known texts still yields one action, with an empty kind.
    if (type == QLatin1String("macrofun")) {
        QString kind;
        if (value == QStringLiteral("自定义开关()"))
            kind = QStringLiteral("SwitchCustom");
        else if (value == QStringLiteral("打断执行()"))
            kind = QStringLiteral("StopCustom");
        return { { kind, QString(QChar(0xFFFF)) } };
    }
    if (type == QLatin1String("Keyboard"))
        return { { QStringLiteral("keyboard"), keyCombination(value, lookup) } };
    if (type == QLatin1String("Shortcut"))
        return { { QStringLiteral("shortcut"), value } };
    if (type == QLatin1String("Mouse"))
        return { { QStringLiteral("mouse"), mouseClick(value) } };
    if (type == QLatin1String("Text"))
        return { { QStringLiteral("text"), value } };
    // Any other type passes through unchanged as (type, value), but an empty value yields no
    // action at all.
    if (value.isEmpty())
        return {};
    return { { type, value } };
}

std::optional<KeyAssignments> parseVirtualMap(
    const QString& text, const HidCodeLookup& lookup, const VirtualMapLimits& limits)
{
    const QByteArray bytes = text.toUtf8();
    // The size is checked on the UTF-8 bytes before parsing, so an over-long text never reaches
    // pugixml.
    if (bytes.isEmpty() || bytes.size() > limits.maxTextBytes)
        return std::nullopt;
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size())))
        return std::nullopt;
    const pugi::xml_node map = document.child("map");
    // A <map> element with no children at all counts as no map.
    if (!map || !map.first_child())
        return std::nullopt;
    KeyAssignments assignments;
    int keys = 0;
    qint64 actions = 0;
    for (pugi::xml_node key : map.children("key")) {
        // Only the first element child is read; text and comment nodes are passed over. A key
        // without an element child is skipped and does not count toward maxKeys.
        const pugi::xml_node child
            = key.find_child([](const pugi::xml_node& node) { return node.type() == pugi::node_element; });
        if (!child)
            continue;
        // The counter is raised before the check, so the (maxKeys + 1)-th counted key refuses the
        // whole text.
        if (++keys > limits.maxKeys)
            return std::nullopt;
        KeyId id;
        // Missing or unparsable attributes read 0, and the cast keeps only the low 16 bits of
        // larger values.
        id.flag = quint16(number(key, "flag"));
        id.scancode = quint16(number(key, "scancode"));
        KeyAssignment assignment;
        assignment.actions = parseAssignment(QString::fromUtf8(key.attribute("type").value()),
            QString::fromUtf8(child.attribute("value").value()), lookup);
        // The action total runs over all keys in a 64-bit counter, so summing cannot overflow
        // before the limit is hit.
        actions += assignment.actions.size();
        if (actions > limits.maxActions)
            return std::nullopt;
        assignment.playType = number(key, "playtype");
        assignment.playCount = number(key, "playcount");
        assignment.playDelay = number(key, "playdelay");
        // A later key with the same id replaces the earlier one.
        assignments.insert(id, assignment);
    }
    return assignments;
}

VirtualMap::VirtualMap(HidCodeLookup lookup, VirtualMapLimits limits)
    : m_lookup(std::move(lookup))
    , m_limits(limits)
    , m_current(std::make_shared<const KeyAssignments>())
{
}

bool VirtualMap::loadVirtualMap(const QString& text)
{
    std::optional<KeyAssignments> loaded = parseVirtualMap(text, m_lookup, m_limits);
    // A failed parse still swaps in an empty map, so the previous remapping is dropped as well.
    auto next = std::make_shared<const KeyAssignments>(loaded ? std::move(*loaded) : KeyAssignments());
    KeyAssignmentsPtr previous;
    {
        QMutexLocker lock(&m_mutex);
        previous = std::exchange(m_current, std::move(next));
        // The generation rises inside the lock after the swap, so a reader who sees the new number
        // and then calls snapshot gets this map or a later one.
        m_generation.fetch_add(1, std::memory_order_release);
    }
    // The old map is released outside the lock; a reader may still hold it.
    previous.reset();
    return loaded.has_value();
}

KeyAssignmentsPtr VirtualMap::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    // The returned shared pointer keeps this map alive for its reader even after a later load
    // replaces it.
    return m_current;
}
