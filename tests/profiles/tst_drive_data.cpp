// Loads every built-in document the way the client does and checks the counts,
// orders and odd values the pages and encoders depend on.
#include "profiles/code_table.h"
#include "profiles/drive_resources.h"
#include "profiles/function_map.h"

#include <QSet>
#include <QStringList>
#include <QtTest>

#include <pugixml.hpp>

namespace {

// pugixml gives an empty value for a missing attribute, so a missing attribute reads as an empty
// string rather than failing.
QString attr(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// Collects one attribute from each direct child with the given element name, in document order, so
// lists compare position by position. A child that lacks the attribute adds an empty string.
QStringList column(const pugi::xml_node& parent, const char* element, const char* name)
{
    QStringList values;
    for (pugi::xml_node row : parent.children(element))
        values.append(attr(row, name));
    return values;
}

// Splits on '|', so no entry can contain '|'. The escaped backslash in kKeyNames stands for a
// one-character backslash key name.
QStringList names(const char* spaced)
{
    return QString::fromUtf8(spaced).split(QLatin1Char('|'));
}

// The 104 key names shared by the code table (rows 10 to 113) and the function map (from row 77).
// In both documents, Ctrl, Shift, Alt and Win follow them.
const char* const kKeyNames
    = "A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z|0|1|2|3|4|5|6|7|8|9|Num Lock|Num /|"
      "Num *|Num -|Num +|Num Enter|Num .|Num 0|Num 1|Num 2|Num 3|Num 4|Num 5|Num 6|Num 7|Num 8|"
      "Num 9|Esc|F1|F2|F3|F4|F5|F6|F7|F8|F9|F10|F11|F12|`|-|=|Backspace|[|]|\\|;|'|Enter|,|.|/|"
      "Tab|CapsLock|Left Ctrl|Left Shift|Left Alt|Left Windows|Right Ctrl|Right Shift|Right Alt|"
      "Right Windows|Application|Space|Print Screen|Scroll Lock|Pause|Insert|Home|Page Up|"
      "Delete|End|Page Down|Up|Down|Left|Right";

// The first 44 Task values of the function map, in document order.
const char* const kFunctionTasks
    = "单击左键()|单击右键()|单击中键()|单击后退键()|单击前进键()|左键|中键|右键|打开自定义()|关闭自定义()|"
      "打断执行()|精准定位|锁定X轴|锁定Y轴|DPI循环|DPI+|DPI-|向上滚动|向下滚动|向左滚动|向右滚动|报告率+|"
      "报告率-|LiftUp|LiftDown|SwitchLight|ResetToDefaults|媒体播放器|播放/暂停|停止|上一曲目|下一曲目|提高音量|"
      "降低音量|静音|Hotkey|Macro|Gkey|repeatkey|mouseDownMacro|mouseUpMacro|down|up|delayTime";

// The 57 names that follow the five buttons of the Virtual map. They are also the whole name list
// of the Keyboard document.
const char* const kVirtualKeys
    = "A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z|Shift|Ctrl|Alt|Win|Tab|F1|F2|F3|F4|"
      "F5|F6|F7|F8|F9|F10|F11|F12|1|2|3|4|5|6|7|8|9|0|Up|Down|Left|Right";

} // namespace

class TestDriveData : public QObject {
    Q_OBJECT

    pugi::xml_document load(const char* name)
    {
        const QByteArray bytes = drive::readResource(QString::fromLatin1(name));
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_buffer(bytes.constData(), size_t(bytes.size()));
        // A parse error only warns. The empty document returned then fails the caller's own
        // checks, for example the root name.
        if (!result)
            qWarning() << name << result.description();
        return document;
    }

private slots:
    void everyDocumentParses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("root");
        // Each name is paired with the root element its document must have: the three command
        // documents share CommandPacket, and the model documents share configuration.
        const char* const rows[][2] = { { "Define", "keyboard" }, { "D2.0", "Driver" }, { "Virtual", "map" },
            { "Keyboard", "configuration" }, { "Mouse", "configuration" }, { "Default", "CommandPacket" },
            { "DefaultEn", "CommandPacket" }, { "DefaultFr", "CommandPacket" }, { "TM601", "configuration" },
            { "TM602", "configuration" }, { "TM100", "configuration" }, { "TK801", "configuration" } };
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }
    void everyDocumentParses()
    {
        QFETCH(QString, name);
        QFETCH(QString, root);
        const pugi::xml_document document = load(name.toLatin1().constData());
        // document_element gives an empty node for a document that did not parse, so its name is
        // empty and the row fails.
        QCOMPARE(QString::fromUtf8(document.document_element().name()), root);
    }

    void unknownOrEscapingNamesReadEmpty()
    {
        // An unknown name, a relative path that climbs out of the resource names, and an empty
        // name each read as empty bytes.
        QVERIFY(drive::readResource(QStringLiteral("NoSuchModel")).isEmpty());
        QVERIFY(drive::readResource(QStringLiteral("../drive/Define")).isEmpty());
        QVERIFY(drive::readResource(QString()).isEmpty());
    }

    void modelWithLeadingBlankAndModelWithByteOrderMarkLoad()
    {
        // TM601 starts with a space and TM602 with a UTF-8 byte order mark. Both must still load,
        // which the attribute reads below show.
        QVERIFY(drive::readResource(QStringLiteral("TM601")).startsWith(' '));
        QVERIFY(drive::readResource(QStringLiteral("TM602")).startsWith("\xEF\xBB\xBF"));
        QCOMPARE(attr(load("TM601").document_element(), "Ver"), QStringLiteral("M2.0"));
        QCOMPARE(attr(load("TM602").document_element(), "name"), QStringLiteral("本地配置"));
        QCOMPARE(attr(load("TK801").document_element(), "Ver"), QStringLiteral("K2.0"));
        QCOMPARE(attr(load("TM100").document_element(), "Ver"), QStringLiteral("1.0"));
    }

    void codeTableRows()
    {
        const pugi::xml_document document = load("Define");
        const pugi::xml_node root = document.child("keyboard");
        QCOMPARE(attr(root, "name"), QStringLiteral("码值表"));
        const QStringList rowNames = column(root, "key", "name");
        // 118 rows: ten button and macro entries, the 104 shared key names, then the four
        // modifiers.
        QCOMPARE(rowNames.size(), 118);
        QCOMPARE(rowNames.mid(0, 10), names("左键|右键|中键|前进|后退|上滚动|下滚动|打开宏定义|关闭宏定义|打断宏执行"));
        QCOMPARE(rowNames.mid(10, 104), names(kKeyNames));
        QCOMPARE(rowNames.mid(114), names("Ctrl|Shift|Alt|Win"));

        const QStringList flagOne = names("Num Lock|Num /|Num Enter|Left Windows|Right Ctrl|Right Shift|Right Alt|"
                                          "Right Windows|Application|Print Screen|Insert|Home|Page Up|Delete|End|"
                                          "Page Down|Up|Down|Left|Right");
        int row = 0;
        for (pugi::xml_node key : root.children("key")) {
            const QString name = attr(key, "name");
            // Only the 104 key rows are checked here: flag is 1 exactly for the names in flagOne
            // and 0 for every other key. Button rows carry other flags, such as 10 for the first
            // one.
            if (row >= 10 && row < 114)
                QCOMPARE(attr(key, "flag"), flagOne.contains(name) ? QStringLiteral("1") : QStringLiteral("0"));
            ++row;
        }
        const auto find = [&root](const char* name) { return root.find_child_by_attribute("key", "name", name); };
        // These values are pinned as the document gives them: hidCode is hexadecimal text such as
        // 5B, and Application's value is APPKEY in capitals.
        QCOMPARE(attr(find("Right Windows"), "vkCode"), QStringLiteral("91"));
        QCOMPARE(attr(find("-"), "hidCode"), QStringLiteral("56"));
        QCOMPARE(attr(find("Enter"), "hidCode"), QStringLiteral("58"));
        QCOMPARE(attr(find("Page Up"), "hidCode"), QStringLiteral("61"));
        QCOMPARE(attr(find("Page Down"), "hidCode"), QStringLiteral("5B"));
        QCOMPARE(attr(find("上滚动"), "value"), QStringLiteral("120"));
        QCOMPARE(attr(find("Application"), "value"), QStringLiteral("APPKEY"));
        QCOMPARE(attr(find("Win"), "hidCode"), QStringLiteral("E3"));
        QCOMPARE(attr(find("左键"), "flag"), QStringLiteral("10"));
    }

    void codeTableLookups_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("code");
        // lookupHidCode matches the upper-case name exactly, so the table's own spelling Left Ctrl
        // finds nothing and callers have to pass LEFT CTRL.
        QTest::newRow("left ctrl") << "LEFT CTRL"
                                   << "E0";
        QTest::newRow("lookups are exact") << "Left Ctrl" << QString();
        QTest::newRow("right windows") << "RIGHT WINDOWS"
                                       << "E7";
        QTest::newRow("page up keypad usage") << "PAGE UP"
                                              << "61";
        QTest::newRow("letter") << "C"
                                << "06";
        QTest::newRow("mouse button") << QStringLiteral("后退") << "10";
    }
    void codeTableLookups()
    {
        QFETCH(QString, task);
        QFETCH(QString, code);
        CodeTable table;
        // load() with no name must give 118 entries, the row count that codeTableRows checks in
        // Define.
        QVERIFY(table.load());
        QCOMPARE(table.size(), 118);
        QCOMPARE(table.lookupHidCode(task), code);
    }

    void missingCodeTableLeavesItEmpty()
    {
        CodeTable table;
        // An unknown name makes load fail and leaves the table empty, so every lookup gives an
        // empty string.
        QVERIFY(!table.load(QStringLiteral("NoSuchTable")));
        QCOMPARE(table.lookupHidCode(QStringLiteral("A")), QString());
    }

    void functionMapRows()
    {
        const pugi::xml_document document = load("D2.0");
        const pugi::xml_node root = document.child("Driver");
        QCOMPARE(attr(root, "Version"), QStringLiteral("D2.0"));
        QCOMPARE(attr(root, "Name"), QStringLiteral("功能映射表"));
        const QStringList tasks = column(root, "key", "Task");
        // 185 key rows: the 44 listed first, three mouse tasks, and from row 77 the 108 key rows.
        QCOMPARE(tasks.size(), 185);
        QCOMPARE(tasks.mid(0, 44), names(kFunctionTasks));
        QCOMPARE(tasks.mid(44, 3), names("mouseLeft|mouseRight|mouseMiddle"));
        // Rows are found by Task: a repeated Task would hide its second row.
        QCOMPARE(QSet<QString>(tasks.begin(), tasks.end()).size(), tasks.size());

        const pugi::xml_node repeat = root.find_child_by_attribute("key", "Task", "repeatkey");
        // repeatkey holds child rows of its own, read with column like any other list. Its last
        // Code is the literal text Code.
        QCOMPARE(column(repeat, "repeatkey", "Task"), names("gLeft|gRight|gMiddle|keyboardkey"));
        QCOMPARE(column(repeat, "repeatkey", "Code"), names("0x81|0x82|0x84|Code"));

        // The key rows hold the 104 key names followed by the four modifiers, in the same order as
        // the code table.
        const QStringList keyNames = column(root, "key", "Name").mid(77);
        QCOMPARE(keyNames, names(kKeyNames) + names("Ctrl|Shift|Alt|Win"));
        const QStringList keyTasks = tasks.mid(77);
        // The Tasks of key rows are the upper-case names, which is why map lookups need ENTER
        // rather than Enter.
        QCOMPARE(keyTasks.at(keyNames.indexOf(QStringLiteral("Backspace"))), QStringLiteral("BACKSPACE"));
        QCOMPARE(keyTasks.at(keyNames.indexOf(QStringLiteral("Space"))), QStringLiteral("SPACE"));
        // The function map has APPkey where the code table has APPKEY, so values do not carry over
        // between the two documents unchanged.
        QCOMPARE(attr(root.find_child_by_attribute("key", "Name", "Application"), "Value"), QStringLiteral("APPkey"));
        QCOMPARE(attr(root.find_child_by_attribute("key", "Name", "Win"), "Value"), QStringLiteral("MODWIN"));
        QCOMPARE(attr(root.find_child_by_attribute("key", "Name", "Alt"), "vkCode"), QStringLiteral("18"));
    }

    void macroSlotsDoNotOverlap()
    {
        FunctionMap map;
        QVERIFY(map.parse(drive::readResource(QStringLiteral("D2.0"))));
        // Macro n starts at 0xC00 + 200·n and is 200 bytes long, so each slot ends where the next
        // begins. For example, Macro1 starts at 3072 + 200 = 3272, which is 0xCC8.
        for (int n = 0; n < 30; ++n) {
            const QString task = QStringLiteral("Macro%1").arg(n);
            // QString::number in base 16 gives lower-case digits, and toUpper matches them to the
            // map's capitals.
            QCOMPARE(map.taskCode(task), QStringLiteral("0x") + QString::number(0xC00 + 200 * n, 16).toUpper());
            QCOMPARE(map.taskLength(task), QStringLiteral("200"));
        }
        QCOMPARE(map.taskCode(QStringLiteral("Macro1")), QStringLiteral("0xCC8"));
        QCOMPARE(map.taskCode(QStringLiteral("Macro19")), QStringLiteral("0x1AD8"));
        QCOMPARE(map.taskCode(QStringLiteral("Macro29")), QStringLiteral("0x22A8"));
    }

    void functionMapLookups_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("code");
        // A modifier gives a bit value (Ctrl 1) rather than a key code. A letter gives two hex
        // digits (C 06), the same as in the code table.
        QTest::newRow("modifier bit") << "Ctrl"
                                      << "1";
        QTest::newRow("letter") << "C"
                                << "06";
        QTest::newRow("enter upper case") << "ENTER"
                                          << "28";
        QTest::newRow("enter as named") << "Enter" << QString();
        QTest::newRow("middle button") << QStringLiteral("中键") << "0x03";
        // Hotkey returns a template with three places. Filled for Ctrl+C, it gives the
        // 0x02,1,06,0x00 that the encoder test expects.
        QTest::newRow("template") << "Hotkey"
                                  << "0x02,{0},{1},{2}";
        // Tasks are case-sensitive. The quote row checks that a task made of query syntax finds
        // nothing instead of matching other rows.
        QTest::newRow("tasks are case-sensitive") << "HotKey" << QString();
        QTest::newRow("left ctrl") << "LEFT CTRL"
                                   << "E0";
        QTest::newRow("quote in task") << "A\"] | //key[@Task=\"B" << QString();
        QTest::newRow("dpi plus") << "DPI+"
                                  << "0x01,0x21,0x00,0x00";
    }
    void functionMapLookups()
    {
        QFETCH(QString, task);
        QFETCH(QString, code);
        FunctionMap map;
        QVERIFY(map.parse(drive::readResource(QStringLiteral("D2.0"))));
        QCOMPARE(map.taskCode(task), code);
    }

    void brokenFunctionMapIsNotLoaded()
    {
        FunctionMap map;
        // An unclosed element makes parse fail. The map then reports not loaded and answers every
        // lookup with an empty string. versionOf is static and reads the root's Version from the
        // given text.
        QVERIFY(!map.parse("<Driver><key Task=\"A\""));
        QVERIFY(!map.isLoaded());
        QCOMPARE(map.taskCode(QStringLiteral("A")), QString());
        QCOMPARE(FunctionMap::versionOf("<Driver Version=\"D9\"/>"), QStringLiteral("D9"));
    }

    void virtualMapAndLocalLists()
    {
        const pugi::xml_document document = load("Virtual");
        const pugi::xml_node root = document.child("map");
        const QStringList rowNames = column(root, "key", "name");
        // 62 rows: the five mouse buttons, then the 57 names of kVirtualKeys.
        QCOMPARE(rowNames.size(), 62);
        QCOMPARE(rowNames.mid(0, 5), names("左键|右键|中键|前进|后退"));
        // The button scancodes 1, 4, 16, 256 and 64 are not in ascending order, and the Mouse
        // document repeats them as its hidcodes.
        QCOMPARE(column(root, "key", "scancode").mid(0, 5), names("1|4|16|256|64"));
        QCOMPARE(rowNames.mid(5), names(kVirtualKeys));
        // Every row carries the same play defaults and an empty command.
        for (pugi::xml_node key : root.children("key")) {
            QCOMPARE(attr(key, "playtype"), QStringLiteral("1"));
            QCOMPARE(attr(key, "playcount"), QStringLiteral("1"));
            QCOMPARE(attr(key, "playdelay"), QStringLiteral("0"));
            QCOMPARE(attr(key, "playauxiliary"), QStringLiteral("1"));
            QCOMPARE(attr(key, "command"), QString());
        }
        const auto find = [&root](const char* name) { return root.find_child_by_attribute("key", "name", name); };
        QCOMPARE(attr(find("F11"), "scancode"), QStringLiteral("69"));
        QCOMPARE(attr(find("F12"), "scancode"), QStringLiteral("70"));
        // Ctrl has E5 while Alt and Win share E0, and Win's scancode is 91. They are pinned as the
        // document gives them.
        QCOMPARE(attr(find("Ctrl"), "hidcode"), QStringLiteral("E5"));
        QCOMPARE(attr(find("Alt"), "hidcode"), QStringLiteral("E0"));
        QCOMPARE(attr(find("Win"), "hidcode"), QStringLiteral("E0"));
        QCOMPARE(attr(find("Shift"), "vkcode"), QStringLiteral("160"));
        QCOMPARE(attr(find("Win"), "scancode"), QStringLiteral("91"));

        const pugi::xml_document keyboard = load("Keyboard");
        QCOMPARE(column(keyboard.child("configuration"), "key", "name"), names(kVirtualKeys));
        // Keyboard repeats Virtual's key rows without the five buttons, with the same hidcode in
        // each position.
        QCOMPARE(column(keyboard.child("configuration"), "key", "hidcode"), column(root, "key", "hidcode").mid(5));
        const pugi::xml_document mouse = load("Mouse");
        QCOMPARE(column(mouse.child("configuration"), "key", "hidcode"), names("1|4|16|256|64"));
    }

    void commandPackets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("packets");
        QTest::addColumn<QString>("mouseType");
        QTest::addColumn<QString>("firstName");
        // Default has eight packets, while the English and French documents have only 0 and 2 and
        // spell the model packet's Type in lower case.
        QTest::newRow("Default") << "Default" << names("0|2|6|8|9|10|11|12") << "Mouse" << QStringLiteral("复制");
        QTest::newRow("DefaultEn") << "DefaultEn" << names("0|2") << "mouse"
                                   << "COPY";
        QTest::newRow("DefaultFr") << "DefaultFr" << names("0|2") << "mouse"
                                   << "COPIER";
    }
    void commandPackets()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, packets);
        QFETCH(QString, mouseType);
        QFETCH(QString, firstName);
        const pugi::xml_document document = load(name.toLatin1().constData());
        const pugi::xml_node root = document.child("CommandPacket");
        QCOMPARE(attr(root, "Name"), QStringLiteral("功能集"));
        QCOMPARE(column(root, "Packet", "Index"), packets);
        const pugi::xml_node shortcuts = root.find_child_by_attribute("Packet", "Index", "0");
        // Packet 0 lists the same 15 shortcuts in every language. Only the names differ, which the
        // check on the first name covers.
        QCOMPARE(column(shortcuts, "Item", "Command"),
            names("Ctrl+C|Ctrl+V|Ctrl+X|Ctrl+Z|Ctrl+A|Ctrl+F|Ctrl+N|Ctrl+P|Ctrl+S|Win+R|Win+E|Win+L|Ctrl+F4|Alt+V|"
                  "Win+D"));
        QCOMPARE(column(shortcuts, "Item", "Name").first(), firstName);
        const pugi::xml_node model = root.find_child_by_attribute("Packet", "Index", "2");
        const QStringList commands = column(model, "Item", "Command");
        // Packet 2 has 25 commands. The known entries at positions 3 and 24 pin their order.
        QCOMPARE(commands.size(), 25);
        QCOMPARE(commands.at(3), QStringLiteral("单击前进键()"));
        QCOMPARE(commands.at(24), QStringLiteral("静音"));
        for (const QString& type : column(model, "Item", "Type"))
            QCOMPARE(type, mouseType);
    }

    void gamePacketsKeepTheirRepeats()
    {
        const pugi::xml_document document = load("Default");
        const pugi::xml_node root = document.child("CommandPacket");
        const auto packet
            = [&root](const char* index) { return root.find_child_by_attribute("Packet", "Index", index); };
        // These packets keep repeated names and commands, so readers must not drop duplicates. The
        // sizes count the repeats.
        QCOMPARE(column(packet("6"), "Item", "Name").size(), 19);
        QCOMPARE(column(packet("6"), "Item", "Command").last(), QStringLiteral("Shift+Enter"));
        QCOMPARE(column(packet("8"), "Item", "Name").count(QStringLiteral("隐藏所有界面")), 2);
        QCOMPARE(column(packet("9"), "Item", "Command").count(QStringLiteral("Alt+>")), 2);
        QCOMPARE(column(packet("9"), "Item", "Name").size(), 23);
        QCOMPARE(column(packet("10"), "Item", "Name").size(), 5);
        QCOMPARE(column(packet("11"), "Item", "Name").size(), 12);
        QCOMPARE(column(packet("12"), "Item", "Name").size(), 10);
    }

    void modelConfigurationIndexes()
    {
        const pugi::xml_document mouse = load("TM601");
        const pugi::xml_node root = mouse.child("configuration");
        const auto index
            = [&root](const char* name) { return attr(root.find_child_by_attribute("key", "name", name), "index"); };
        // Indexes are text and jump between groups: UsbId 1, SN 3, CurDpi 42, LightRGB2 65.
        QCOMPARE(index("UsbId"), QStringLiteral("1"));
        QCOMPARE(index("SN"), QStringLiteral("3"));
        QCOMPARE(index("CurDpi"), QStringLiteral("42"));
        QCOMPARE(index("LightRGB2"), QStringLiteral("65"));
        // The twenty commands 命令0 to 命令19 take the consecutive indexes 101 to 120.
        QCOMPARE(index("命令0"), QStringLiteral("101"));
        QCOMPARE(index("命令19"), QStringLiteral("120"));
        QCOMPARE(attr(root.find_child_by_attribute("key", "name", "左键"), "index"), QStringLiteral("11"));

        const pugi::xml_document keyboard = load("TK801");
        const pugi::xml_node keys = keyboard.child("configuration");
        // The keyboard model uses higher indexes: Button104 at 115, LightRGB at 166, and its
        // commands from 181.
        QCOMPARE(attr(keys.find_child_by_attribute("key", "name", "Button104"), "index"), QStringLiteral("115"));
        QCOMPARE(attr(keys.find_child_by_attribute("key", "name", "LightRGB"), "index"), QStringLiteral("166"));
        QCOMPARE(attr(keys.find_child_by_attribute("key", "name", "命令0"), "index"), QStringLiteral("181"));
    }
};

QTEST_GUILESS_MAIN(TestDriveData)
#include "tst_drive_data.moc"
