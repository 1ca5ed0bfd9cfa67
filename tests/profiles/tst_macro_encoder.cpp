// Golden macro records: step parsing and the 3-byte records of each step kind.
#include "profiles/drive_resources.h"
#include "profiles/function_map.h"
#include "profiles/macro_encoder.h"

#include <QtTest>

using macro::Step;
using macro::StepKind;

// Registers QVector<Step> as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(QVector<macro::Step>)

class TestMacroEncoder : public QObject {
    Q_OBJECT

    FunctionMap m_map;

private slots:
    // Every test resolves key names through the map read from resource D2.0. If this load fails,
    // the whole test case stops.
    void initTestCase() { QVERIFY(m_map.parse(drive::readResource(QStringLiteral("D2.0")))); }

    void steps_data()
    {
        QTest::addColumn<QString>("taskType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<Step>>("steps");

        // Key argument "a" is upper-cased before lookup, so "a" and "A" both resolve to code 04.
        // The delay keeps its text "50".
        QTest::newRow("keys upper-cased")
            << "MACRO" << QStringLiteral("键盘按下(a)延迟(50)键盘弹起(A)")
            << QVector<Step> { { StepKind::KeyDown, QStringLiteral("04") }, { StepKind::Delay, QStringLiteral("50") },
                   { StepKind::KeyUp, QStringLiteral("04") } };
        // A bare ctrl resolves to the code E0, as the row name says.
        QTest::newRow("modifier becomes the left one") << "MACRO" << QStringLiteral("键盘按下(ctrl)")
                                                       << QVector<Step> { { StepKind::KeyDown, QStringLiteral("E0") } };
        // Tab, upper-cased to TAB, is not found in the map, so the step is dropped and nothing is
        // left.
        QTest::newRow("task compared upper-cased drops Tab")
            << "MACRO" << QStringLiteral("键盘按下(Tab)") << QVector<Step> {};
        // Spaces inside and between steps are trimmed, so the second argument reads the same as
        // without them.
        QTest::newRow("mouse buttons") << "MACRO" << QStringLiteral("鼠标按下(右键) 鼠标弹起( 中键 )")
                                       << QVector<Step> { { StepKind::MouseDown, QStringLiteral("0x02") },
                                              { StepKind::MouseUp, QStringLiteral("0x03") } };
        // Three things are dropped: an unknown step name, an empty argument, and "(A)" with no
        // name before it. Only the delay of 7 survives.
        QTest::newRow("unknown step and empty argument dropped")
            << "MACRO" << QStringLiteral("跳舞(A)延迟()(A)延迟(7)")
            << QVector<Step> { { StepKind::Delay, QStringLiteral("7") } };
        // Under MACRO, the repeat and macro-delay step names produce nothing.
        QTest::newRow("repeat only in MACROS")
            << "MACRO" << QStringLiteral("重复播放(3|100)宏延迟(10)") << QVector<Step> {};
        // A last step without its closing ")" still yields a key-down for B (05).
        QTest::newRow("unterminated last step kept")
            << "MACRO" << QStringLiteral("键盘按下(B") << QVector<Step> { { StepKind::KeyDown, QStringLiteral("05") } };
        // The outer step's argument is the text of the inner step, which names no key. Only the
        // following key-up survives.
        QTest::newRow("nested steps name no key") << "MACRO" << QStringLiteral("键盘按下(键盘按下(A))键盘弹起(A)")
                                                  << QVector<Step> { { StepKind::KeyUp, QStringLiteral("04") } };
        // A key name holding quotes and path-like text names no key and yields nothing.
        QTest::newRow("quote in a key name")
            << "MACRO" << QStringLiteral("键盘按下(\"] | /Driver/key[@Task=\"A)") << QVector<Step> {};
        // The task type matches in any case. Each "+" separates segments, and each ":count|delay"
        // tail becomes a Replays step. A MacrosDelay of 10 goes after each Replays except the
        // last.
        QTest::newRow("MACROS junctions")
            << "macros" << QStringLiteral("键盘按下(A):3|100+键盘按下(B):2|50")
            << QVector<Step> { { StepKind::KeyDown, QStringLiteral("04") },
                   { StepKind::Replays, QStringLiteral("3|100") }, { StepKind::MacrosDelay, QStringLiteral("10") },
                   { StepKind::KeyDown, QStringLiteral("05") }, { StepKind::Replays, QStringLiteral("2|50") } };
        // The "+" splits segments even inside parentheses, so neither half is a valid key step.
        // Only the MacrosDelay between them is left.
        QTest::newRow("MACROS plus inside a key name breaks the step")
            << "MACROS" << QStringLiteral("键盘按下(Num +)")
            << QVector<Step> { { StepKind::MacrosDelay, QStringLiteral("10") } };
    }
    void steps()
    {
        QFETCH(QString, taskType);
        QFETCH(QString, text);
        QFETCH(QVector<Step>, steps);
        const QVector<Step> parsed = macro::parse(taskType, text, m_map);
        // The sizes are compared first so that at() inside the loop stays in range for both
        // vectors.
        QCOMPARE(parsed.size(), steps.size());
        for (int i = 0; i < steps.size(); ++i) {
            QCOMPARE(int(parsed.at(i).kind), int(steps.at(i).kind));
            QCOMPARE(parsed.at(i).value, steps.at(i).value);
        }
    }

    void records_data()
    {
        QTest::addColumn<QString>("taskType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");

        // Each record is three comma-separated fields: key-down 0x84, key-up 0x04, delay 0x06. The
        // 50 is written as 0x32, low byte first: "32,0".
        QTest::newRow("keys and delay") << "MACRO" << QStringLiteral("键盘按下(a)延迟(50)键盘弹起(A)")
                                        << "0x84,04,0x00,0x06,32,0,0x04,04,0x00";
        QTest::newRow("mouse click") << "MACRO" << QStringLiteral("鼠标按下(左键)鼠标弹起(左键)")
                                     << "0x81,0x01,0x00,0x01,0x01,0x00";
        // 300 = 0x012C, so the low byte 2c comes first, then 1.
        QTest::newRow("delay low byte first") << "MACRO" << QStringLiteral("延迟(300)") << "0x06,2c,1";
        // 70000 exceeds 65535, so the value clamps to ff,ff.
        QTest::newRow("delay clamped to 16 bits") << "MACRO" << QStringLiteral("延迟(70000)") << "0x06,ff,ff";
        // A delay that is not a number is written as 0.
        QTest::newRow("delay not a number") << "MACRO" << QStringLiteral("延迟(x)") << "0x06,0,0";
        QTest::newRow("wheel") << "MACRO" << QStringLiteral("上滚动(1)下滚动(1)") << "0x03,0x01,0x00,0x83,0x01,0x00";
        // The x record is 0x85 and the y record is 0x05. y is negated, so 5 becomes ff,fb, the
        // 16-bit form of −5, while x 10 stays 0,a.
        QTest::newRow("relative both") << "MACRO" << QStringLiteral("相对定位XY(10,5)") << "0x85,0,a,0x05,ff,fb";
        // A zero x gives no x record; y −3 is negated to 3.
        QTest::newRow("relative y only") << "MACRO" << QStringLiteral("相对定位XY(0,-3)") << "0x05,0,3";
        // A zero y gives no y record; x −1 is ff,ff.
        QTest::newRow("relative x only") << "MACRO" << QStringLiteral("相对定位XY(-1,0)") << "0x85,ff,ff";
        // Recoil is written like a relative move, so y 2 is negated to ff,fe.
        QTest::newRow("recoil as relative") << "MACRO" << QStringLiteral("弹道压枪XY(0,2)") << "0x05,ff,fe";
        // With the y part missing, only the x record for 4 is written.
        QTest::newRow("relative missing part") << "MACRO" << QStringLiteral("相对定位XY(4)") << "0x85,0,4";
        // Absolute records put the high byte first: 300 is 1,2c and 20 is 0,14. Both records are
        // always written, even for 0.
        QTest::newRow("absolute high byte first")
            << "MACRO" << QStringLiteral("绝对定位XY(300,20)") << "0x82,1,2c,0x02,0,14";
        QTest::newRow("absolute negative as 16 bits")
            << "MACRO" << QStringLiteral("绝对定位XY(-1,0)") << "0x82,ff,ff,0x02,0,0";
        // With a zero second value the corner correction writes nothing.
        QTest::newRow("spear without b") << "MACRO" << QStringLiteral("向左下角修正(5,0)") << QString();
        // Unlike relative moves, the y value here keeps its sign: 4 is 0,4. A zero x is omitted.
        QTest::newRow("spear down") << "MACRO" << QStringLiteral("向左下角修正(0,4)") << "0x05,0,4";
        // x −2 becomes ff,fe and y 4 becomes 0,4.
        QTest::newRow("spear left down") << "MACRO" << QStringLiteral("向左下角修正(-2,4)") << "0x85,ff,fe,0x05,0,4";
        // The right-up correction negates y: 4 becomes ff,fc, and x 3 is 0,3.
        QTest::newRow("spear right up") << "MACRO" << QStringLiteral("向右上角修正(3,4)") << "0x85,0,3,0x05,ff,fc";
        // After the first segment comes a 0x0A record with count 3 as "0,3". Then comes a delay
        // record for the 100 from 3|100, since 0x64 = 100, before the next segment.
        QTest::newRow("MACROS segments") << "MACROS"
                                         << QStringLiteral("键盘按下(A)键盘弹起(A):3|100+键盘按下(B)键盘弹起(B):2|50")
                                         << "0x84,04,0x00,0x04,04,0x00,0x0A,0,3,0x06,64,0,0x84,05,0x00,0x04,05,0x00,"
                                            "0x0A,4,2";
        // A count with no delay yields the 0x0A record alone, with no delay record after it.
        QTest::newRow("repeat without delay") << "MACROS" << QStringLiteral("键盘按下(A):2") << "0x84,04,0x00,0x0A,0,2";
        // When no step survives, the result is an empty string rather than an empty record.
        QTest::newRow("nothing survives") << "MACRO" << QStringLiteral("键盘按下(NoSuchKey)") << QString();
        QTest::newRow("empty text") << "MACRO" << QString() << QString();
    }
    void records()
    {
        QFETCH(QString, taskType);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(macro::encode(taskType, text, m_map), code);
    }

    // 300 key-downs would take 900 fields, but output stops at 798 fields, which is 266 records.
    void longTextsStopAtTheItemLimit()
    {
        QString text;
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("键盘按下(A)");
        QCOMPARE(macro::encode(QStringLiteral("MACRO"), text, m_map).split(QLatin1Char(',')).size(), 798);
        QCOMPARE(macro::encodeSteps(macro::parse(QStringLiteral("MACRO"), text, m_map)).size(), 798);

        // The step that crosses the limit stays whole.
        QString moves;
        // Each move writes two records, six fields, so 133 moves fill exactly 133 × 6 = 798
        // fields.
        for (int i = 0; i < 133; ++i)
            moves += QStringLiteral("相对定位XY(1,1)");
        QCOMPARE(macro::encode(QStringLiteral("MACRO"), moves, m_map).split(QLatin1Char(',')).size(), 798);
        // With a three-field delay first, 132 moves reach field 795. The 133rd move crosses 798
        // and is kept whole, giving 795 + 6 = 801.
        moves.prepend(QStringLiteral("延迟(1)"));
        QCOMPARE(macro::encode(QStringLiteral("MACRO"), moves, m_map).split(QLatin1Char(',')).size(), 801);
    }

    void hugeTextIsBounded()
    {
        // A megabyte of steps, and one without any ")" at all: both end in bounded output.
        const QString steps = QStringLiteral("键盘按下(A)").repeated(100000);
        // Even 100000 steps under MACROS are cut to the same 798 fields.
        QCOMPARE(macro::encode(QStringLiteral("MACROS"), steps, m_map).split(QLatin1Char(',')).size(), 798);
        const QString open = QStringLiteral("键盘按下(").repeated(100000);
        // The nested openers leave no step that names a key, so the result is empty.
        QCOMPARE(macro::encode(QStringLiteral("MACRO"), open, m_map), QString());
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestMacroEncoder)
#include "tst_macro_encoder.moc"
