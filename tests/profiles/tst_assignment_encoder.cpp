// Golden records of button assignments, written from the device's record layout.
#include "devices/device_text.h"
#include "profiles/assignment_decoder.h"
#include "profiles/assignment_encoder.h"
#include "profiles/drive_resources.h"
#include "profiles/function_map.h"

#include <QtTest>

using assignment::Action;

namespace {

// Takes the item count from the commas, so "0x01,2,3" asks byteList for three bytes. Any list that
// byteList rejects comes back as an empty array.
QByteArray bytesOf(const QString& list)
{
    return devicetext::byteList(list, list.count(QLatin1Char(',')) + 1).value_or(QByteArray());
}

} // namespace

class TestAssignmentEncoder : public QObject {
    Q_OBJECT

    FunctionMap m_map;

private slots:
    // Every case encodes against the D2.0 function map, so task codes such as the DPI+ bytes come
    // from that document. A failed parse stops the whole test case.
    void initTestCase() { QVERIFY(m_map.parse(drive::readResource(QStringLiteral("D2.0")))); }

    void records_data()
    {
        QTest::addColumn<QString>("taskType");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("taskIndex");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("playCount");
        QTest::addColumn<QString>("playType");
        QTest::addColumn<QString>("pointTo");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("bytes");

        // name, type, task, index, mode, count, play type, point to, action, record
        const auto row = [](const char* name, const char* taskType, const char* task, const char* taskIndex,
                             const char* mode, const char* playCount, const char* playType, const char* pointTo,
                             Action action, const QString& bytes) {
            // The action goes into an int column, which records() compares against
            // int(record.action).
            QTest::newRow(name) << QString::fromUtf8(taskType) << QString::fromUtf8(task)
                                << QString::fromUtf8(taskIndex) << QString::fromUtf8(mode)
                                << QString::fromUtf8(playCount) << QString::fromUtf8(playType)
                                << QString::fromUtf8(pointTo) << int(action) << bytes;
        };
        // Puts the 0x01 header item first, so a record with fourteen further items has the fifteen
        // items that records() expects of a plain write.
        const auto record
            = [](const char* code) -> QString { return QStringLiteral("0x01,") + QString::fromUtf8(code); };
        // Both Clear rows expect the encoder's own clearRecord, so they pin the action and the
        // round trip rather than fixed bytes.
        const QString cleared = assignment::clearRecord();
        const Action write = Action::Write;
        const Action refuse = Action::Refuse;

        // A device function puts the map's four-item DPI+ code (0x01,0x21,0x00,0x00) at the end of
        // the record, and its first four items stay zero even though play type 2 and count 3 are
        // given.
        row("mouse function: no play type or count", "MOUSE", "DPI+", "16", "1", "3", "2", "", write,
            record("0,0,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x01,0x21,0x00,0x00"));
        row("media key for the left button", "mouse", "播放/暂停", "11", "1", "3", "1", "左键", write,
            record("1,3,0,0,0x01,0x00,0x00,0x00,0x00,0x00,0x03,0x00,0xCD,0x00"));
        // Play count 20 is written as 14, its hexadecimal form. The first two items are the play
        // type and the count, as the 1,3 of the media-key row and the 2,1 of the Ctrl+C row show.
        row("count is hexadecimal", "MACROFUN", "静音", "12", "1", "20", "1", "右键", write,
            record("1,14,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x03,0x00,0xE2,0x00"));
        row("device macro switch", "MOUSE", "打断执行()", "12", "1", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x09,0x03,0x00,0x00"));
        // This is the map's Hotkey template 0x02,{0},{1},{2} filled with the codes of Ctrl (1) and
        // C (06), with the unused third place written as 0x00.
        row("hotkey ctrl+c", "HOTKEY", "Ctrl+C", "13", "1", "1", "2", "", write,
            record("2,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x02,1,06,0x00"));
        row("hotkey shift+enter keeps only the modifier", "KEYBOARD", "Shift+Enter", "13", "1", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x02,0x00,2,0x00"));
        row("hotkey single key", "HOTKEY", "C", "13", "1", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x02,0x00,06,0x00"));
        row("hotkey three keys", "HOTKEY", "Ctrl+Shift+C", "13", "1", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x02,1,2,06"));
        row("multimedia code as given", "multimedia", "0x03,0x00,0xE9,0x00", "14", "1", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x03,0x00,0xE9,0x00"));
        // The first part of a DPI task leads the DPI bytes. With 2, each axis takes its own value;
        // with 1, the first value fills both axes, so 800 appears twice in the next row. Every DPI
        // record has 19 items.
        row("dpi two axes", "DPI", "2|800|1600", "15", "1", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,2,10,0x00,20,0x00,0x00,0x00,0x00"));
        row("dpi one axis", "DPI", "1|800|1600", "15", "1", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,1,10,0x00,10,0x00,0x00,0x00,0x00"));
        // Both 16000 and 12800 need a second byte of 1, which is why each axis takes two items.
        row("dpi high byte", "DPI", "2|16000|12800", "15", "1", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,2,40,1,0,1,0x00,0x00,0x00"));
        // The two key steps give six step bytes, 0x84,04,0x00 and 0x04,04,0x00, and the 6 after
        // the slot counts them. In the same way, c6 counts 198 in longestMacroThatFitsTheSlot.
        row("macro in slot 0x65", "MACRO", "键盘按下(A)键盘弹起(A)", "11", "1", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x04,65,6,0x00,0x84,04,0x00,0x04,04,0x00"));
        // The :3|100 suffix adds 0x0A,0,3 after the steps, so nine step bytes follow the length,
        // which here takes two items, 9 then 0.
        row("macros length in two bytes", "MACROS", "键盘按下(A)键盘弹起(A):3|100", "12", "2", "1", "1", "", write,
            record("1,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x04,67,9,0,0x84,04,0x00,0x04,04,0x00,0x0A,0,3"));
        // An unknown function or task type is not refused: it gives Clear together with the
        // cleared record.
        row("unknown function clears", "MOUSE", "NoSuchFunction", "11", "1", "1", "1", "", Action::Clear, cleared);
        row("unknown task type clears", "LIGHT", "x", "11", "1", "1", "1", "", Action::Clear, cleared);
        // Each Refuse row expects empty bytes, and records() skips the round trip for it.
        row("macro without steps", "MACRO", "键盘按下(Tab)", "11", "1", "1", "1", "", refuse, QString());
        row("macro slot past one byte", "MACRO", "键盘按下(A)", "200", "1", "1", "1", "", refuse, QString());
        row("macro slot not a number", "MACRO", "键盘按下(A)", "x", "1", "1", "1", "", refuse, QString());
        row("dpi missing a part", "DPI", "2|800", "15", "1", "1", "1", "", refuse, QString());
        row("dpi beyond 16 bits", "DPI", "1|4000000|800", "15", "1", "1", "1", "", refuse, QString());
        row("dpi not numbers", "DPI", "a|b|c", "15", "1", "1", "1", "", refuse, QString());
        // 256 is the first count that does not fit one byte, so it is refused, while the 20 in the
        // hexadecimal row is written.
        row("play count past one byte", "HOTKEY", "Ctrl+C", "13", "1", "256", "1", "", refuse, QString());
    }
    void records()
    {
        QFETCH(QString, taskType);
        QFETCH(QString, task);
        QFETCH(QString, taskIndex);
        QFETCH(QString, mode);
        QFETCH(QString, playCount);
        QFETCH(QString, playType);
        QFETCH(QString, pointTo);
        QFETCH(int, action);
        QFETCH(QString, bytes);

        // The fixed "dev" and "0" fill the Request members that these rows never vary. The other
        // members come from the row in the order the data columns give them.
        const assignment::Record record
            = assignment::buildRecord({ QStringLiteral("dev"), taskIndex, mode, task, taskType, playCount,
                                          QStringLiteral("0"), playType, pointTo },
                m_map);
        QCOMPARE(int(record.action), action);
        QCOMPARE(record.bytes, bytes);
        // A refused request has no bytes to read back, so only Write and Clear rows reach the
        // round trip.
        if (action != int(Action::Refuse)) {
            // Read back from a device, the record gives the members of a request that writes it again.
            const auto decoded = assignment::decodeRecord(bytesOf(bytes), mode, taskIndex, m_map);
            QVERIFY(decoded);
            // Encoding the decoded request must give the same bytes again, so decoding and
            // encoding have to agree byte for byte, including for the cleared record.
            QCOMPARE(assignment::recordBytes(*decoded, m_map), bytesOf(bytes));
            // count is the number of comma-separated items: 15 for the hotkey rows and 21 for the
            // macro in slot 0x65.
            QCOMPARE(record.count, bytes.split(QLatin1Char(',')).size());
            // Only plain writes are held to exactly 15 items; macro and DPI records have lengths
            // of their own.
            if (action == int(Action::Write) && taskType.toUpper() != QLatin1String("MACRO")
                && taskType.toUpper() != QLatin1String("MACROS") && taskType != QLatin1String("DPI"))
                QCOMPARE(record.count, 15);
        }
    }

    // What a page sees for a record read back: the members it would send itself.
    void decodes_data()
    {
        QTest::addColumn<QString>("taskType");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("playCount");
        QTest::addColumn<QString>("playType");
        QTest::addColumn<QString>("pointTo");
        QTest::newRow("device function") << "MOUSE" << "DPI+" << "1" << "1" << "";
        QTest::newRow("click") << "MOUSE" << "单击中键()" << "1" << "1" << "";
        QTest::newRow("media key, left button, three times") << "MOUSE" << "播放/暂停" << "3" << "2" << "左键";
        QTest::newRow("combination") << "HOTKEY" << "Ctrl+Shift+V" << "1" << "1" << "";
        // As their names say, these two rows pair a modifier and a key whose codes coincide, and
        // decoding must still give back the original text.
        QTest::newRow("modifier and key of one code") << "HOTKEY" << "Alt+A" << "1" << "1" << "";
        QTest::newRow("key of a modifier's code") << "HOTKEY" << "Ctrl+E" << "1" << "1" << "";
        QTest::newRow("one key, held") << "HOTKEY" << "F5" << "1" << "3" << "";
        QTest::newRow("dpi step") << "DPI" << "2|800|1600" << "1" << "1" << "";
        QTest::newRow("cleared") << "DISABLED" << "" << "1" << "1" << "";
        // A MULTIMEDIA task given as raw bytes must read back as the same text, with its play
        // count of 2 kept.
        QTest::newRow("code as it stands") << "MULTIMEDIA" << "0x03,0x00,0xE7,0x00" << "2" << "1" << "";
    }
    void decodes()
    {
        QFETCH(QString, taskType);
        QFETCH(QString, task);
        QFETCH(QString, playCount);
        QFETCH(QString, playType);
        QFETCH(QString, pointTo);
        // Every row uses task index 13 and mode 1, and decodeRecord is told the same values, so
        // only the task and play members vary.
        const assignment::Request request { QStringLiteral("dev"), QStringLiteral("13"), QStringLiteral("1"), task,
            taskType, playCount, QStringLiteral("0"), playType, pointTo };
        const auto decoded = assignment::decodeRecord(assignment::recordBytes(request, m_map), QStringLiteral("1"),
            QStringLiteral("13"), m_map);
        QVERIFY(decoded);
        QCOMPARE(decoded->taskType, taskType);
        QCOMPARE(decoded->task, task);
        QCOMPARE(decoded->pointTo, pointTo);
        // A cleared record holds no play type or count to recover, so those members are compared
        // only for the other types.
        if (taskType != QLatin1String("DISABLED")) {
            QCOMPARE(decoded->playCount, playCount);
            QCOMPARE(decoded->playType, playType);
        }
    }

    // Bytes no request writes are not dressed up as one.
    void refusesRecordsNoRequestWrites_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::newRow("empty") << QString();
        // Each row differs from a valid record in one part: the first byte is 07, the body is
        // missing, the fourth header item is 5, or it is a short run of zeros that is not the
        // cleared record.
        QTest::newRow("header of another kind") << "07,1,1,0,0,0,0,0,0,0,0,0x02,0,06,0";
        QTest::newRow("header only") << "01,1,1,0,0,0,0,0,0,0,0";
        QTest::newRow("stray header byte") << "01,1,1,5,0,0,0,0,0,0,0,0x02,0,06,0";
        QTest::newRow("zeros, not a cleared record") << "0,0,0";
    }
    void refusesRecordsNoRequestWrites()
    {
        QFETCH(QString, bytes);
        QVERIFY(!assignment::decodeRecord(bytesOf(bytes), QStringLiteral("1"), QStringLiteral("13"), m_map));
    }

    void longestMacroThatFitsTheSlot()
    {
        // 66 key steps give 198 bytes; one more step would need 201.
        QString text;
        for (int i = 0; i < 66; ++i)
            text += QStringLiteral("键盘按下(A)");
        // Slot index 11 and play count 1; the 66 key presses make 198 step bytes.
        const assignment::Request fits { QStringLiteral("dev"), QStringLiteral("11"), QStringLiteral("1"), text,
            QStringLiteral("MACRO"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), QString() };
        const assignment::Record record = assignment::buildRecord(fits, m_map);
        QCOMPARE(int(record.action), int(Action::Write));
        // The count is 15 header items plus 198 step bytes. 198 is 0xC6, and it appears in the
        // length position as c6, in lower case with no prefix.
        QCOMPARE(record.count, 15 + 198);
        QVERIFY(record.bytes.contains(QStringLiteral(",0x04,65,c6,0x00,")));

        assignment::Request tooLong = fits;
        // One release adds three bytes, 201 in all. That is more than the 200 bytes that
        // taskLength gives each macro slot in tst_drive_data.
        tooLong.task += QStringLiteral("键盘弹起(A)");
        QCOMPARE(int(assignment::buildRecord(tooLong, m_map).action), int(Action::Refuse));
    }

    void messages_data()
    {
        QTest::addColumn<QString>("playType");
        QTest::addColumn<QString>("message");
        // Types 1 and 2 put the count 3 into the message, and types 3 and 4 put the delay 50. Any
        // other type gives an empty string.
        QTest::newRow("click") << "1" << QStringLiteral("设置成功:请点击执行,命令会执行（3）次");
        QTest::newRow("press and release") << "2" << QStringLiteral("设置成功:请按下弹起执行,命令会执行（3）次");
        QTest::newRow("hold") << "3" << QStringLiteral("设置成功:请按住循环执行,松开停止,循环延迟时间（50）毫秒");
        QTest::newRow("toggle") << "4" << QStringLiteral("设置成功:请点击循环执行,再次点击停止,循环延迟时间（50）毫秒");
        QTest::newRow("other") << "5" << QString();
    }
    void messages()
    {
        QFETCH(QString, playType);
        QFETCH(QString, message);
        QCOMPARE(assignment::writtenMessage(playType, QStringLiteral("3"), QStringLiteral("50")), message);
    }

    void multimediaData_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("length");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("readBack"); // what the bytes read back as
        // Length 5 is read as a DPI value: 0x01, then the same two-item value for both axes, as
        // the 1600 row's 20,0x00 twice shows.
        QTest::newRow("dpi step") << "1600"
                                  << "5" << true << "0x01,20,0x00,20,0x00" << "1600";
        QTest::newRow("dpi high byte") << "16000"
                                       << "5" << true << "0x01,40,1,40,1" << "16000";
        // Length 3 takes six hexadecimal digits as three bytes, so a single non-hex digit, the G
        // below, refuses the whole text.
        QTest::newRow("colour") << "2EABF3"
                                << "3" << true << "2E,AB,F3" << "2EABF3";
        // A one-byte value keeps its 0x prefix when encoded but reads back without it, so the row
        // expects 02.
        QTest::newRow("one byte as given") << "0x02"
                                           << "1" << true << "0x02" << "02";
        QTest::newRow("colour not hexadecimal") << "2EABG3"
                                                << "3" << false << QString() << QString();
        QTest::newRow("dpi not a number") << "fast"
                                          << "5" << false << QString() << QString();
        QTest::newRow("dpi beyond 16 bits") << "4000000"
                                            << "5" << false << QString() << QString();
    }
    void multimediaReadBackRefused()
    {
        // Two axes that differ, or a first byte the page never writes, are not a DPI value.
        QVERIFY(!assignment::decodeMultimedia(bytesOf("01,20,00,30,00"), 5));
        QVERIFY(!assignment::decodeMultimedia(bytesOf("02,20,00,20,00"), 5));
        // An empty array is refused even though the length asked for is only 1.
        QVERIFY(!assignment::decodeMultimedia(QByteArray(), 1));
    }

    void multimediaData()
    {
        QFETCH(QString, data);
        QFETCH(QString, length);
        QFETCH(bool, valid);
        QFETCH(QString, bytes);
        QFETCH(QString, readBack);
        const std::optional<QString> result = assignment::multimediaData(data, length);
        // valid only says whether encoding succeeds; a refused row ends here.
        QCOMPARE(result.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(*result, bytes);
        const auto decoded = assignment::decodeMultimedia(bytesOf(bytes), length.toInt());
        // value_or turns a failed decode into "none", so the failure shows up in the comparison
        // message.
        QCOMPARE(decoded.value_or(QStringLiteral("none")), readBack);
        QCOMPARE(assignment::multimediaBytes(*decoded, length.toInt()), bytesOf(bytes));
    }
};

QTEST_GUILESS_MAIN(TestAssignmentEncoder)
#include "tst_assignment_encoder.moc"
