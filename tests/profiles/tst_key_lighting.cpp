// Key positions and the bytes of the 1024-byte lighting frame.
#include "profiles/key_lighting.h"

#include <QtTest>

namespace {

// The frame as it must be: header, then the given colours at their positions.
QByteArray expectedFrame(const QVector<QPair<int, QByteArray>>& lit)
{
    // Starting from kFrameSize zero bytes means every key that is not listed stays black (0,0,0)
    // in the expected frame.
    QByteArray frame(lighting::kFrameSize, '\0');
    const char header[] = { 0x05, 0x02, char(0xBB), char(0xAA), 0x07, 0x00, char(0xF8), 0x01 };
    frame.replace(0, 8, header, 8);
    // Each key's colour takes three bytes at 8 + 3 × position, after the eight header bytes. For
    // example, SPACEBAR at position 110 lands at bytes 338 to 340, and A at 64 lands at bytes 200
    // to 202.
    for (const auto& entry : lit)
        frame.replace(8 + 3 * entry.first, 3, entry.second);
    return frame;
}

} // namespace

// Checks the name-to-position lookup in both directions and the shape of the key table. Also
// checks that each apply call builds a whole frame from scratch rather than adding to the last
// one.
class TestKeyLighting : public QObject {
    Q_OBJECT

private slots:
    // The rows pick the first and last keys of table rows, and names that must fail. A result of
    // -1 means the lookup found nothing.
    void positions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position");
        QTest::newRow("first") << "ESC" << 0;
        QTest::newRow("row 0 end") << "PAUSE" << 16;
        QTest::newRow("row 1 start") << "TILDE" << 21;
        QTest::newRow("row 1 end") << "NUMMINUS" << 41;
        QTest::newRow("A") << "A" << 64;
        QTest::newRow("enter") << "ENTER" << 75;
        QTest::newRow("up") << "UP" << 99;
        QTest::newRow("spacebar") << "SPACEBAR" << 110;
        QTest::newRow("fn") << "FN" << 115;
        QTest::newRow("last key") << "NUMPERIOD" << 124;
        // The lookup is exact: an absent key, a lower-case spelling and the empty name all give
        // -1.
        QTest::newRow("no right windows") << "RWIN" << -1;
        QTest::newRow("names are exact") << "esc" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void positions()
    {
        QFETCH(QString, name);
        QFETCH(int, position);
        QCOMPARE(lighting::keyPosition(name), position);
        // Only found keys are checked in reverse, since -1 is no valid index into keyNames().
        if (position >= 0)
            QCOMPARE(lighting::keyNames().at(position), name);
    }

    void tableShape()
    {
        const QStringList& names = lighting::keyNames();
        // The table has 126 slots, and 104 of them hold a name. The other 126 − 104 = 22 slots are
        // empty strings for positions with no key.
        QCOMPARE(names.size(), 126);
        QCOMPARE(names.count(QString()), 126 - 104);
        for (int p = 0; p < names.size(); ++p) {
            // Empty slots are skipped because keyPosition of an empty name is -1, not the gap's
            // own position.
            if (!names.at(p).isEmpty())
                QCOMPARE(lighting::keyPosition(names.at(p)), p);
        }
    }

    void frames()
    {
        KeyLighting lighting;
        // A fresh KeyLighting holds no colours, so its frame is the header alone.
        QCOMPARE(lighting.frame(), expectedFrame({}));

        // ESC at position 0 fills bytes 8 to 10, and SPACEBAR at 110 fills bytes 338 to 340. The
        // value compared is the frame that apply returns.
        QCOMPARE(lighting.apply({ QStringLiteral("ESC#FF0000"), QStringLiteral("SPACEBAR#0000FF") }),
            expectedFrame({ { 0, QByteArray("\xFF\x00\x00", 3) }, { 110, QByteArray("\x00\x00\xFF", 3) } }));

        // The previous keys go dark; A is position 64, bytes 200 to 202.
        const QByteArray second = lighting.apply({ QStringLiteral("A#00ff00") });
        QCOMPARE(second, expectedFrame({ { 64, QByteArray("\x00\xFF\x00", 3) } }));
        QCOMPARE(second.mid(200, 3), QByteArray("\x00\xFF\x00", 3));

        // A short colour lights nothing but the key is still darkened next time.
        QCOMPARE(lighting.apply({ QStringLiteral("F1#FF"), QStringLiteral("F2#123456") }),
            expectedFrame({ { 3, QByteArray("\x12\x34\x56", 3) } }));
        // An empty list yields the bare header, which also darkens F2 from the previous call.
        QCOMPARE(lighting.apply({}), expectedFrame({}));
    }

    // Rows are items joined by the three-character separator quote, comma, quote. Some rows hold
    // empty items or items that break the item rules.
    void joinedItemsMatchTheList_data()
    {
        QTest::addColumn<QString>("joined");
        QTest::newRow("two") << "ESC#FF0000\",\"SPACEBAR#0000FF";
        QTest::newRow("one") << "A#00FF00";
        QTest::newRow("empty") << "";
        QTest::newRow("empty items") << "\",\"\",\"F5#010101";
        QTest::newRow("bad colour") << "F1#FF\",\"F2#123456";
        QTest::newRow("quotes in colour") << "F1#FF\"\",\"F2#123456\",\"F3#1\",\"4\",\"";
        QTest::newRow("separator inside name") << "F\",\"1#123456";
        QTest::newRow("quote in name") << "F\"1#123456\",\"F2#0\",\"\"";
        QTest::newRow("long colour") << "F1#1234567\",\"F2#123456#\",\"F3#ABCDEF";
        // Long texts, so that items are read sixteen characters at a time.
        QString keyboard;
        int n = 0;
        for (const QString& name : lighting::keyNames()) {
            if (!name.isEmpty())
                keyboard += name + QStringLiteral("#%1\",\"").arg(0x10A0B * ++n & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        }
        // Removes the separator left after the last key, so the text does not end in an empty
        // item.
        keyboard.chop(3);
        QTest::newRow("full keyboard") << keyboard;
        // The same items again, with their hex digits in upper case.
        QTest::newRow("full keyboard, upper-case digits") << keyboard.toUpper();
        // Valid items are placed before and after each odd item, so the odd item sits mid-text
        // between readable neighbours.
        const QString pad = QStringLiteral("\",\"ESC#010203\",\"F1#040506\",\"SPACEBAR#070809");
        const char* const odd[] = { "NUMPERIOD#0a0B0c", "A\",\"B#123456", "F\"1#123456", "F1#12\"456", "F1#12345G",
            "F1#1234567", "F1#123456#", "#123456", "ESC#12 456", "PRINTSCREENX#123456", "VERYLONGUNKNOWNKEYNAME#123456",
            "F1#123456\",\"", "F1#123456\",", "F1#123456\"", "esc#123456", "F1#\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9",
            "F1#12345\u0666", "SPACEBAR#FFFFFF\",\"\",\"\",\"UP#000001" };
        // Each odd item becomes its own row, named by the item text. Items holding the separator
        // split into several items in the list form.
        for (const char* item : odd)
            QTest::newRow(item) << QString(pad + QStringLiteral("\",\"") + QString::fromUtf8(item) + pad);
    }
    // applyJoined must produce the same frame as splitting the text on the separator and passing
    // the pieces to apply, whatever the text holds.
    void joinedItemsMatchTheList()
    {
        QFETCH(QString, joined);
        KeyLighting fromList;
        KeyLighting fromJoined;
        // Both objects light Q first, so each comparison also checks that the earlier colour is
        // cleared the same way.
        fromList.apply({ QStringLiteral("Q#0A0B0C") });
        fromJoined.apply({ QStringLiteral("Q#0A0B0C") });
        QCOMPARE(fromJoined.applyJoined(joined), fromList.apply(joined.split(QStringLiteral("\",\""))));
        // An empty joined text must match an empty list, which darkens whatever the previous call
        // lit.
        QCOMPARE(fromJoined.applyJoined(QString()), fromList.apply({}));
    }

    void badItemsLightNothing_data()
    {
        QTest::addColumn<QString>("item");
        // Each row breaks one rule. A valid item has exactly one "#", a known name in exact case,
        // and exactly six hex digits with no sign.
        QTest::newRow("no hash") << "ESCFF0000";
        QTest::newRow("two hashes") << "ESC#FF#0000";
        QTest::newRow("unknown name") << "RWIN#FF0000";
        QTest::newRow("empty name") << "#FF0000";
        QTest::newRow("lower-case name") << "esc#FF0000";
        QTest::newRow("not hexadecimal") << "ESC#GG0000";
        QTest::newRow("three digits") << "ESC#F00";
        QTest::newRow("seven digits") << "ESC#FF00000";
        QTest::newRow("sign") << "ESC#-F0000";
        QTest::newRow("empty") << "";
    }
    void badItemsLightNothing()
    {
        QFETCH(QString, item);
        KeyLighting lighting;
        // F12 is lit first, so the expected bare header also shows that the bad item left nothing
        // lit from before.
        lighting.apply({ QStringLiteral("F12#010203") });
        QCOMPARE(lighting.apply({ item }), expectedFrame({}));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestKeyLighting)
#include "tst_key_lighting.moc"
