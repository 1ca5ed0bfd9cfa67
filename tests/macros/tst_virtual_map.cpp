#include "macros/virtual_map.h"
#include "profiles/code_table.h"

#include <QtTest>

#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(MacroActions)

namespace {

QString mapOf(const QString& keys)
{
    return QStringLiteral("<?xml version=\"1.0\"?><map>") + keys + QStringLiteral("</map>");
}

QString key(int scancode, int flag, const QString& type, const QString& value, int playType = 1)
{
    return QStringLiteral("<key scancode=\"%1\" flag=\"%2\" type=\"%3\" playtype=\"%4\" playcount=\"2\" "
                          "playdelay=\"100\"><item value=\"%5\"/></key>")
        .arg(scancode)
        .arg(flag)
        .arg(type)
        .arg(playType)
        .arg(value.toHtmlEscaped());
}

} // namespace

class TestVirtualMap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_codes.load()); }

    void assignments_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<MacroActions>("actions");
        const QString ffff(QChar(0xFFFF));
        QTest::newRow("macro") << "macro"
                               << "键盘按下(a)延迟(20)键盘弹起(a)"
                               << MacroActions { { "KeybroadDown", "04" }, { "DelayTime", "20" },
                                      { "KeybroadUp", "04" } };
        QTest::newRow("win is left win, middle button, empty delay and unknown steps dropped")
            << "macro"
            << "键盘按下(win)鼠标按下(中键)延迟()跳跃(3)(5)"
            << MacroActions { { "KeybroadDown", "E3" }, { "MouseDown", "4" } };
        QTest::newRow("positions keep their argument")
            << "macro"
            << "绝对定位XY(10,20)弹道压枪XY(1,-2)上滚动(1)"
            << MacroActions { { "AbsoluteXY", "10,20" }, { "RelativeXY", "1,-2" }, { "WheelUp", "1" } };
        QTest::newRow("keyboard ctrl+c") << "Keyboard"
                                         << "ctrl+c" << MacroActions { { "keyboard", "E0,06" } };
        QTest::newRow("keyboard with an unknown key") << "Keyboard"
                                                      << "Ctrl+Nothing+C" << MacroActions { { "keyboard", "E0,06" } };
        QTest::newRow("keyboard trailing unknown key") << "Keyboard"
                                                       << "C+Nothing" << MacroActions { { "keyboard", "06," } };
        QTest::newRow("mouse unknown") << "Mouse"
                                       << "单击别的()" << MacroActions { { "mouse", "" } };
        QTest::newRow("mouse forward") << "Mouse"
                                       << "单击前进键()" << MacroActions { { "mouse", "10" } };
        QTest::newRow("macrofun stop") << "macrofun"
                                       << "打断执行()" << MacroActions { { "StopCustom", ffff } };
        QTest::newRow("macrofun switch") << "macrofun"
                                         << "自定义开关()" << MacroActions { { "SwitchCustom", ffff } };
        QTest::newRow("macrofun other") << "macrofun"
                                        << "别的()" << MacroActions { { "", ffff } };
        QTest::newRow("shortcut") << "Shortcut"
                                  << "calculatrice" << MacroActions { { "shortcut", "calculatrice" } };
        QTest::newRow("text") << "Text"
                              << "héllo" << MacroActions { { "text", "héllo" } };
        QTest::newRow("other type") << "Media"
                                    << "play" << MacroActions { { "Media", "play" } };
        QTest::newRow("other type, empty") << "Media"
                                           << "" << MacroActions {};
    }
    void assignments()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(MacroActions, actions);
        const auto loaded = parseVirtualMap(mapOf(key(30, 0, type, value)), lookup());
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), 1);
        QCOMPARE(loaded->value(KeyId { 30, 0 }).actions, actions);
    }

    void wholeAssignment()
    {
        const auto loaded = parseVirtualMap(mapOf(key(30, 0, "macro", "键盘按下(a)延迟(20)键盘弹起(a)")), lookup());
        QVERIFY(loaded);
        KeyAssignment expected;
        expected.playType = 1;
        expected.playCount = 2;
        expected.playDelay = 100;
        expected.actions = { { "KeybroadDown", "04" }, { "DelayTime", "20" }, { "KeybroadUp", "04" } };
        QVERIFY(loaded->contains(KeyId { 30, 0 }));
        QCOMPARE(loaded->value(KeyId { 30, 0 }), expected);
    }

    void maps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("count");
        QTest::newRow("keys without children")
            << mapOf("<key scancode=\"30\" flag=\"0\"/><key scancode=\"31\"/>") << true << 0;
        QTest::newRow("empty text") << "" << false << 0;
        QTest::newRow("no map") << "<other><key scancode=\"30\"><v value=\"x\"/></key></other>" << false << 0;
        QTest::newRow("empty map") << "<map/>" << false << 0;
        QTest::newRow("not xml") << "<map><key" << false << 0;
        QTest::newRow("same key twice: one") << mapOf(key(30, 0, "Text", "a") + key(30, 0, "Text", "b")) << true << 1;
        QTest::newRow("E0 variant is another key")
            << mapOf(key(29, 0, "Text", "a") + key(29, 1, "Text", "b")) << true << 2;
    }
    void maps()
    {
        QFETCH(QString, text);
        QFETCH(bool, result);
        QFETCH(int, count);
        VirtualMap map(lookup());
        QVERIFY(map.loadVirtualMap(mapOf(key(40, 0, "Text", "before"))));
        QCOMPARE(map.loadVirtualMap(text), result);
        QCOMPARE(map.snapshot()->size(), count);
    }

    void laterKeyWins()
    {
        const auto loaded = parseVirtualMap(mapOf(key(30, 0, "Text", "a") + key(30, 0, "Text", "b")), lookup());
        QVERIFY(loaded);
        QCOMPARE(loaded->value(KeyId { 30, 0 }).actions, (MacroActions { { "text", "b" } }));
    }

    void unparsedNumbersReadZero()
    {
        const auto loaded = parseVirtualMap(
            mapOf("<key scancode=\"x\" flag=\"1\" type=\"Text\" playtype=\"three\"><v value=\"a\"/></key>"), lookup());
        QVERIFY(loaded);
        QVERIFY(loaded->contains(KeyId { 0, 1 }));
        QCOMPARE(loaded->value(KeyId { 0, 1 }).playType, 0);
    }

    // A map of 10,000 keys and a macro of 100,000 steps load; past the limits they are refused.
    void bigMaps()
    {
        QString keys;
        for (int i = 0; i < 10000; ++i)
            keys += key(i, 0, "Text", "t");
        VirtualMap map(lookup());
        QVERIFY(map.loadVirtualMap(mapOf(keys)));
        QCOMPARE(map.snapshot()->size(), 10000);

        QString steps;
        for (int i = 0; i < 50000; ++i)
            steps += QStringLiteral("键盘按下(a)键盘弹起(a)");
        QVERIFY(map.loadVirtualMap(mapOf(key(30, 0, "macro", steps))));
        QCOMPARE(map.snapshot()->value(KeyId { 30, 0 }).actions.size(), 100000);

        VirtualMapLimits small;
        small.maxKeys = 100;
        small.maxActions = 1000;
        VirtualMap bounded(lookup(), small);
        QVERIFY(!bounded.loadVirtualMap(mapOf(keys)));
        QCOMPARE(bounded.snapshot()->size(), 0);
        QVERIFY(!bounded.loadVirtualMap(mapOf(key(30, 0, "macro", steps))));
        small.maxTextBytes = 1000;
        VirtualMap tiny(lookup(), small);
        QVERIFY(!tiny.loadVirtualMap(mapOf(keys)));
    }

    // A reader on another thread only ever sees a whole map, never a half-loaded one.
    void swapIsAtomic()
    {
        QString a;
        QString b;
        for (int i = 0; i < 300; ++i) {
            a += key(i, 0, "Text", "a");
            b += key(i + 1000, 0, "Text", "b");
        }
        b += key(5000, 0, "Text", "b");
        VirtualMap map(lookup());
        QVERIFY(map.loadVirtualMap(mapOf(a)));
        std::atomic<bool> done { false };
        std::atomic<int> bad { 0 };
        std::thread reader([&] {
            while (!done) {
                const KeyAssignmentsPtr seen = map.snapshot();
                if (seen->size() != 300 && seen->size() != 301)
                    ++bad;
            }
        });
        for (int i = 0; i < 40; ++i)
            map.loadVirtualMap(mapOf(i % 2 ? a : b));
        done = true;
        reader.join();
        QCOMPARE(bad.load(), 0);
    }

private:
    HidCodeLookup lookup() const
    {
        return [this](const QString& name) { return m_codes.lookupHidCode(name); };
    }
    CodeTable m_codes;
};

QTEST_GUILESS_MAIN(TestVirtualMap)
#include "tst_virtual_map.moc"
