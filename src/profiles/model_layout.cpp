/*
 * Maps a device key to a built-in configuration name through a table of patterns, and turns a
 * configuration XML document into a ModelLayout of buttons and setting blocks. readModelLayout
 * parses the document and decides keyboard or mouse from the root's "Ver" attribute. It then
 * passes the root, its "conf" child and each "mode" child to readRows. readRows appends each
 * 15-byte key row as a button and gathers qualifying rows as blocks in a map keyed by property
 * index, so the first row for an index wins and blocks come out in property order.
 */
#include "profiles/model_layout.h"

#include <QMap>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <cctype>
#include <string>

namespace {

// The rows of the pages' model table, first match wins.
struct ModelRow {
    // A regular expression matched case-insensitively anywhere in the device key; "^" anchors it
    // to the key's start.
    const char* pattern;
    const char* configuration;
};
// Order decides ties: "TSV-MOUSE-M050" fails the first row and matches "M050" in the second,
// giving TM100 before the "MOUSE" row could give TM601.
const ModelRow kModels[] = {
    { "KEYBD|KEYBOARD|^TK", "TK801" },
    { "M050|TM100", "TM100" },
    { "M200|TM602", "TM602" },
    { "MOUSE|^TM", "TM601" },
};

// The function a mouse button has from the factory.
const QMap<QString, QString>& factoryFunctions()
{
    // Built on the first call; buttons whose names are absent here get an empty task through
    // QMap::value.
    static const QMap<QString, QString> functions {
        { QStringLiteral("左键"), QStringLiteral("单击左键()") },
        { QStringLiteral("右键"), QStringLiteral("单击右键()") },
        { QStringLiteral("中键"), QStringLiteral("单击中键()") },
        { QStringLiteral("前进"), QStringLiteral("单击前进键()") },
        { QStringLiteral("后退"), QStringLiteral("单击后退键()") },
        { QStringLiteral("DPI循环"), QStringLiteral("DPI循环") },
        { QStringLiteral("精准定位"), QStringLiteral("精准定位") },
    };
    return functions;
}

// Attribute names vary in case between models (name/Name, index/Index).
QString attribute(const pugi::xml_node& node, const char* name)
{
    // Tries the name as given, then with its first letter upper-cased ("index" then "Index"); an
    // attribute missing both ways reads as empty text.
    pugi::xml_attribute a = node.attribute(name);
    if (!a) {
        std::string upper(name);
        upper[0] = char(std::toupper(static_cast<unsigned char>(upper[0])));
        a = node.attribute(upper.c_str());
    }
    return QString::fromUtf8(a.value());
}

// Parses decimal text; empty or unparsable text gives -1, so callers reject it with a "< 0" test.
int number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

// The identity rows (USB id, firmware text, serial) are the device's, not settings; macro slots are
// written as memory, not as blocks.
bool isSettingBlock(const QString& name, int index, int length)
{
    // Example: index 4, length 2, "Dpi1" qualifies; index 3 never does, and length 15 rows are
    // buttons, handled before this test.
    return index > 3 && length > 0 && length != 15 && length <= 5 && !name.startsWith(QStringLiteral("命令"));
}

// Length 5 takes "x" as written when it is a non-negative number. Length 1 turns a decimal "value"
// of 0 to 255 into two upper-case hex digits ("10" → "0A", "256" → empty). Length 3 upper-cases
// "value"; other lengths give no code.
QString factoryCode(const pugi::xml_node& row, int length)
{
    if (length == 5) {
        const QString x = attribute(row, "x");
        return number(x) >= 0 ? x : QString();
    }
    const QString value = attribute(row, "value");
    if (value.isEmpty())
        return {};
    if (length == 1) {
        const int n = number(value);
        return n < 0 || n > 255 ? QString() : QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
    }
    if (length == 3)
        return value.toUpper();
    return {};
}

void readRows(const pugi::xml_node& parent, const QString& modeOfParent, bool keyboard, ModelLayout& layout,
    QMap<int, ModelLayout::Block>& blocks)
{
    // Only elements named "key" in any case count; nested "mode" elements are skipped here and
    // read by the caller.
    for (const pugi::xml_node row : parent.children()) {
        const QString tag = QString::fromUtf8(row.name());
        if (tag.compare(QLatin1String("key"), Qt::CaseInsensitive) != 0)
            continue;
        const QString name = attribute(row, "name");
        const int index = number(attribute(row, "index"));
        const int length = number(attribute(row, "length"));
        if (index < 0)
            continue;
        // Length 15 rows are buttons; in a keyboard configuration only those named "Button..." are
        // kept.
        if (length == 15) {
            if (keyboard && !name.startsWith(QLatin1String("Button")))
                continue;
            // The enclosing mode element's number wins over the row's own "mode" attribute; with
            // neither, the button is in mode "1".
            const QString mode = modeOfParent.isEmpty() ? attribute(row, "mode") : modeOfParent;
            ModelLayout::Button button { name, mode.isEmpty() ? QStringLiteral("1") : mode, QString::number(index),
                keyboard ? attribute(row, "value") : factoryFunctions().value(name),
                keyboard ? QStringLiteral("HOTKEY") : QStringLiteral("MOUSE") };
            layout.buttons.append(button);
        } else if (isSettingBlock(name, index, length) && !blocks.contains(index)) {
            blocks.insert(index, ModelLayout::Block { name, index, length, factoryCode(row, length) });
        }
    }
}

} // namespace

QString modelConfiguration(const QString& version)
{
    // A fresh expression is compiled per row on every call; when no row matches, the result is
    // empty.
    for (const ModelRow& row : kModels) {
        if (QRegularExpression(QString::fromLatin1(row.pattern), QRegularExpression::CaseInsensitiveOption)
                .match(version)
                .hasMatch())
            return QString::fromLatin1(row.configuration);
    }
    return {};
}

ModelLayout readModelLayout(const QString& configuration, const QByteArray& document)
{
    ModelLayout layout;
    pugi::xml_document xml;
    // On a parse failure or a missing root the layout keeps an empty configuration as well, so
    // isEmpty() is true.
    if (!xml.load_buffer(document.constData(), size_t(document.size())))
        return layout;
    const pugi::xml_node root = xml.child("configuration");
    if (!root)
        return layout;
    layout.configuration = configuration;
    // Case-sensitive: only a "Ver" beginning with upper-case 'K' reads as a keyboard.
    const bool keyboard = QString::fromUtf8(root.attribute("Ver").value()).startsWith(QLatin1Char('K'));
    QMap<int, ModelLayout::Block> blocks;
    readRows(root, QString(), keyboard, layout, blocks);
    readRows(root.child("conf"), QString(), keyboard, layout, blocks);
    for (const pugi::xml_node mode : root.children("mode")) {
        const int index = number(QString::fromUtf8(mode.attribute("index").value()));
        // Mode numbers become one-based text: index="0" gives "1" and index="2" gives "3"; a
        // missing or unparsable index also gives "1".
        readRows(mode, QString::number(index < 0 ? 1 : index + 1), keyboard, layout, blocks);
    }
    // QMap::values() runs in key order, which gives the blocks in property order.
    layout.blocks = blocks.values().toVector();
    return layout;
}
