// The device and profile commands against recording device operations: the
// encoder thread, deferred replies in order, and the direct writes.
#include "platform/fake/fake_notifier.h"
#include "profiles/device_data_handler.h"
#include "profiles/profile_commands.h"
#include "recording_device_operations.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// The arguments of one reply callback, kept in the order the replies arrive.
struct RecordedReply {
    bool success;
    QString text;
};

// Builds a request object from name and string-value pairs.
QJsonObject request(std::initializer_list<QPair<const char*, QString>> members)
{
    QJsonObject object;
    for (const auto& member : members)
        object.insert(QLatin1String(member.first), member.second);
    return object;
}

// An assignment with a fixed version, mode, play delay and point-to button. PlayType and PlayCount
// default to "1".
QJsonObject assignment(const QString& taskIndex, const QString& task, const QString& taskType,
    const QString& playType = QStringLiteral("1"), const QString& playCount = QStringLiteral("1"))
{
    return request({ { "Version", QStringLiteral("mouse-1") }, { "Mode", QStringLiteral("1") },
        { "TaskIndex", taskIndex }, { "Task", task }, { "TaskType", taskType }, { "PlayCount", playCount },
        { "PlayDelay", QStringLiteral("50") }, { "PlayType", playType }, { "PointTo", QStringLiteral("右键") } });
}

} // namespace

class TestProfileCommands : public QObject {
    Q_OBJECT

    // One encoder thread and command object per test, torn down in order.
    struct Fixture {
        // Records each device operation and can be scripted to fail.
        RecordingDeviceOperations operations;
        FakeNotifier notifier;
        QThread thread;
        std::unique_ptr<device_data_handler> handler;
        // Declared after handler, so it is destroyed first while the handler it refers to still
        // exists.
        std::unique_ptr<ProfileCommands> commands;
        QVector<RecordedReply> replies;

        Fixture()
        {
            // The handler's encoder work runs on this thread.
            handler = std::make_unique<device_data_handler>(&thread, operations);
            handler->loadFunctionMap(QStringLiteral(":/drive/D2.0"));
            // The command object keeps references to the handler and notifier, so both must
            // outlive it.
            commands = std::make_unique<ProfileCommands>(*handler, notifier);
        }
        ~Fixture()
        {
            // The thread is stopped and joined in the destructor body, before any member is
            // destroyed. Without this, the handler could be torn down while its thread still runs.
            thread.quit();
            thread.wait();
        }
        ReplyFn collect()
        {
            // The callback captures this, so it must not be called after the fixture is gone.
            return [this](bool success, const QString& text) { replies.append({ success, text }); };
        }
    };

private slots:
    void assignmentIsWrittenOnTheEncoderThread()
    {
        Fixture f;
        f.commands->CustomButton(
            assignment(QStringLiteral("16"), QStringLiteral("DPI+"), QStringLiteral("MOUSE")), f.collect());
        // The write counts as pending at once, and no reply arrives until the event loop runs.
        QCOMPARE(f.commands->pendingWrites(), 1);
        QVERIFY(f.replies.isEmpty());
        // QTRY_COMPARE spins the event loop until the reply posted from the encoder thread is
        // delivered.
        QTRY_COMPARE(f.replies.size(), 1);
        QVERIFY(f.replies.at(0).success);
        QCOMPARE(f.replies.at(0).text, QStringLiteral("writeDevices success!"));
        const auto calls = f.operations.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).operation, QStringLiteral("WriteProperty"));
        // The arguments are the version, task index, the 15-field record, and "15", the count of
        // fields in that record.
        QCOMPARE(calls.at(0).arguments,
            QStringList({ QStringLiteral("mouse-1"), QStringLiteral("16"),
                QStringLiteral("0x01,0,0,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x01,0x21,0x00,0x00"),
                QStringLiteral("15") }));
        // The success message is shown under the title on the next line, and it repeats the play
        // count (1).
        QTRY_COMPARE(f.notifier.messages(), QStringList { QStringLiteral("设置成功:请点击执行,命令会执行（1）次") });
        QCOMPARE(f.notifier.titles(), QStringList { QStringLiteral("云驱动") });
        // The handler remembers the version named by the last assignment.
        QCOMPARE(f.handler->currentVersion(), QStringLiteral("mouse-1"));
    }

    void repliesGoOldestFirst()
    {
        Fixture f;
        // Scripted results are consumed in call order: fail, succeed, fail.
        f.operations.scriptResults({ false, true, false });
        for (int i = 0; i < 3; ++i)
            f.commands->CustomButton(
                assignment(QStringLiteral("11"), QStringLiteral("Ctrl+C"), QStringLiteral("HOTKEY")), f.collect());
        QTRY_COMPARE(f.replies.size(), 3);
        // The replies come back in the same order as the calls, each carrying its own result.
        QCOMPARE(f.replies.at(0).text, QStringLiteral("writeDevices failed!"));
        QVERIFY(!f.replies.at(0).success);
        QCOMPARE(f.replies.at(1).text, QStringLiteral("writeDevices success!"));
        QCOMPARE(f.replies.at(2).text, QStringLiteral("writeDevices failed!"));
        QTRY_COMPARE(f.notifier.messages().size(), 3);
        QCOMPARE(f.notifier.messages().at(0), QStringLiteral("设置失败"));
        // Once every reply is out, no write is left pending.
        QCOMPARE(f.commands->pendingWrites(), 0);
    }

    void burstIsAnsweredInOrderOnce()
    {
        Fixture f;
        QVector<int> order;
        for (int i = 0; i < 1000; ++i) {
            // Every third assignment names a key the map lacks as its only key: a clear.
            const QString task = i % 3 == 0 ? QStringLiteral("NoSuchFunction") : QStringLiteral("DPI+");
            // Task indices cycle through 11 to 30, so many writes target the same index.
            f.commands->CustomButton(assignment(QString::number(11 + i % 20), task, QStringLiteral("MOUSE")),
                [&order, i](bool, const QString&) { order.append(i); });
        }
        // The timeout is raised to 30 seconds for a thousand round trips through the encoder
        // thread.
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 1000, 30000);
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(order.at(i), i);
        // Clears are written too, so each of the 1000 assignments makes exactly one call.
        QCOMPARE(f.operations.callCount(), 1000);
        // Call 3 comes from i = 3, and 3 % 3 == 0, so it is a clear: fifteen zero fields.
        QCOMPARE(f.operations.calls().at(3).arguments.at(2),
            QStringLiteral("0x00,0x00,0x00,0x00,0x00,0x00,0x00,"
                           "0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00"));
        QTRY_COMPARE(f.notifier.messages().size(), 1000);
        // The first message comes from i = 0, which is a clear.
        QCOMPARE(f.notifier.messages().at(0), QStringLiteral("清除成功!"));
    }

    void refusedAssignmentsWriteNothing_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("taskType");
        QTest::addColumn<QString>("playCount");
        QTest::newRow("macro without steps") << QStringLiteral("跳舞(A)") << "MACRO"
                                             << "1";
        // 67 key-downs, 201 fields of steps, do not fit the macro's slot.
        QTest::newRow("macro longer than its slot") << QStringLiteral("键盘按下(A)").repeated(67) << "MACRO"
                                                    << "1";
        QTest::newRow("huge macro") << QStringLiteral("键盘按下(A)键盘弹起(A)").repeated(5000) << "MACROS"
                                    << "1";
        // The DPI task has only two "|" parts.
        QTest::newRow("dpi missing a part") << "1|800"
                                            << "DPI"
                                            << "1";
        // A play count of 300 does not fit in one byte.
        QTest::newRow("count beyond a byte") << "Ctrl+C"
                                             << "HOTKEY"
                                             << "300";
    }
    void refusedAssignmentsWriteNothing()
    {
        QFETCH(QString, task);
        QFETCH(QString, taskType);
        QFETCH(QString, playCount);
        Fixture f;
        f.commands->CustomButton(
            assignment(QStringLiteral("11"), task, taskType, QStringLiteral("1"), playCount), f.collect());
        QTRY_COMPARE(f.replies.size(), 1);
        QCOMPARE(f.replies.at(0).text, QStringLiteral("writeDevices failed!"));
        // A refused assignment writes nothing, yet still gets a failed reply and the failure
        // message.
        QCOMPARE(f.operations.callCount(), 0);
        QTRY_COMPARE(f.notifier.messages(), QStringList { QStringLiteral("设置失败") });
    }

    void macroIsWrittenBehindItsReference()
    {
        Fixture f;
        f.commands->CustomButton(assignment(QStringLiteral("11"), QStringLiteral("键盘按下(a)延迟(50)键盘弹起(A)"),
                                     QStringLiteral("MACRO"), QStringLiteral("3")),
            f.collect());
        QTRY_COMPARE(f.replies.size(), 1);
        QVERIFY(f.replies.at(0).success);
        // The 15-field reference record comes first, and the play count 3 appears among its
        // fields. The nine step fields seen in the macro records follow, so 15 + 9 = 24 fields in
        // all.
        QCOMPARE(f.operations.calls().at(0).arguments.at(2),
            QStringLiteral("0x01,3,1,0,0,0x00,0x00,0x00,0x00,0x00,0x00,0x04,65,9,0x00,0x84,04,0x00,0x06,32,0,0x04,"
                           "04,0x00"));
        QCOMPARE(f.operations.calls().at(0).arguments.at(3), QStringLiteral("24"));
        QTRY_COMPARE(f.notifier.messages(),
            QStringList { QStringLiteral("设置成功:请按住循环执行,松开停止,循环延迟时间（50）毫秒") });
    }

    void missingFunctionMapFailsWithoutMessage()
    {
        RecordingDeviceOperations operations;
        FakeNotifier notifier;
        QThread thread;
        {
            // These are scoped locals, so the thread is quit and joined inside the scope before
            // the handler is destroyed.
            device_data_handler handler(&thread, operations);
            // Loading a resource that does not exist returns false.
            QVERIFY(!handler.loadFunctionMap(QStringLiteral(":/drive/NoSuchMap")));
            ProfileCommands commands(handler, notifier);
            QVector<RecordedReply> replies;
            commands.CustomButton(assignment(QStringLiteral("16"), QStringLiteral("DPI+"), QStringLiteral("MOUSE")),
                [&replies](bool ok, const QString& text) {
                    replies.append({ ok, text });
                });
            QTRY_COMPARE(replies.size(), 1);
            // Without a function map, the assignment fails before any write and shows no message.
            QCOMPARE(replies.at(0).text, QStringLiteral("writeDevices failed!"));
            thread.quit();
            thread.wait();
        }
        QCOMPARE(operations.callCount(), 0);
        QVERIFY(notifier.messages().isEmpty());
    }

    void stray_results_are_ignored()
    {
        Fixture f;
        // A result arriving with no write pending produces no reply.
        f.commands->SlocallbackReasult(true);
        QVERIFY(f.replies.isEmpty());
    }

    void multimediaWrites_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("written");
        // The written fields count must equal Length: 1600 is written as five fields.
        QTest::newRow("dpi") << "43"
                             << "5"
                             << "1600" << true << "0x01,20,0x00,20,0x00";
        // The colour's hex text is split into three byte fields, each written as its two digits.
        QTest::newRow("colour") << "57"
                                << "3"
                                << "2EABF3" << true << "2E,AB,F3";
        // One byte of data against a Length of 2 is refused before any write.
        QTest::newRow("count mismatch") << "53"
                                        << "2"
                                        << "01" << false << QString();
        QTest::newRow("colour not hexadecimal") << "57"
                                                << "3"
                                                << "red!!!" << false << QString();
    }
    void multimediaWrites()
    {
        QFETCH(QString, index);
        QFETCH(QString, length);
        QFETCH(QString, data);
        QFETCH(bool, success);
        QFETCH(QString, written);
        Fixture f;
        f.commands->WriteDeviceMultimedia(request({ { "Version", QStringLiteral("mouse-1") }, { "Index", index },
                                              { "Length", length }, { "DrviceDataCode", data } }),
            f.collect());
        // Multimedia writes reply before returning, so no QTRY is needed.
        QCOMPARE(f.replies.size(), 1);
        QCOMPARE(f.replies.at(0).success, success);
        QCOMPARE(f.replies.at(0).text,
            success ? QStringLiteral("writeDevices success!") : QStringLiteral("writeDevices failed!"));
        if (success)
            QCOMPARE(f.operations.calls().at(0).arguments,
                QStringList({ QStringLiteral("mouse-1"), index, written, length }));
        else
            QCOMPARE(f.operations.callCount(), 0);
    }

    void serialWrite()
    {
        Fixture f;
        f.commands->WriteDeviceSn(
            request({ { "Version", QStringLiteral("kb") }, { "Sn", QStringLiteral("SN0042") } }), f.collect());
        f.commands->WriteDeviceSn(
            request({ { "Version", QStringLiteral("kb") }, { "Sn", QStringLiteral("123456789012345") } }), f.collect());
        // From here on, every operation reports failure but is still recorded.
        f.operations.failAlways(true);
        f.commands->WriteDeviceSn(
            request({ { "Version", QStringLiteral("kb") }, { "Sn", QStringLiteral("1") } }), f.collect());
        QCOMPARE(f.replies.size(), 3);
        QCOMPARE(f.replies.at(0).text, QStringLiteral("writeDevices success!"));
        QCOMPARE(f.replies.at(1).text, QStringLiteral("writeDevices failed!"));
        QCOMPARE(f.replies.at(2).text, QStringLiteral("writeDevices failed!"));
        QCOMPARE(f.operations.calls().at(0).arguments,
            QStringList({ QStringLiteral("kb"), QStringLiteral("3"), QStringLiteral("SN0042"), QStringLiteral("14") }));
        // Two calls are recorded: SN0042 and the failing "1". The 15-character serial made none.
        QCOMPARE(f.operations.callCount(), 2);
    }

    void lightingRequest()
    {
        Fixture f;
        const QString data
            = QString::fromUtf8(QJsonDocument(QJsonArray { QStringLiteral("ESC#FF0000"), QStringLiteral("F1#00FF00") })
                                    .toJson(QJsonDocument::Compact));
        f.commands->NotifyRGBDevice(request({ { "Version", QStringLiteral("kb") }, { "Data", data } }), f.collect());
        QCOMPARE(f.replies.size(), 1);
        QVERIFY(f.replies.at(0).success);
        // The reply text is the cleaned data: brackets and outer quotes removed, and items left
        // joined by the separator.
        QCOMPARE(f.replies.at(0).text, QStringLiteral("ESC#FF0000\",\"F1#00FF00"));
        const auto calls = f.operations.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).operation, QStringLiteral("NotifyRgb"));
        // The frame is the full 1024 bytes. ESC at position 0 fills bytes 8 to 10, and F1 at
        // position 2 fills 8 + 3 × 2 = 14 to 16.
        QCOMPARE(calls.at(0).frame.size(), 1024);
        QCOMPARE(calls.at(0).frame.mid(8, 3), QByteArray("\xFF\x00\x00", 3));
        QCOMPARE(calls.at(0).frame.mid(14, 3), QByteArray("\x00\xFF\x00", 3));

        // Failed frames are not reported to the page.
        f.operations.failAlways(true);
        f.commands->NotifyRGBDevice(request({ { "Version", QStringLiteral("kb") }, { "Data", data } }), f.collect());
        // The reply still reports success even though the operation failed.
        QVERIFY(f.replies.at(1).success);
    }

    void shortLightingDataWritesNothing_data()
    {
        QTest::addColumn<QString>("data");
        // Data of 0, 1 or 3 characters writes nothing, and the reply is a success with empty text.
        QTest::newRow("empty") << QString();
        QTest::newRow("one") << "[";
        QTest::newRow("three") << "[\"]";
    }
    void shortLightingDataWritesNothing()
    {
        QFETCH(QString, data);
        Fixture f;
        f.commands->NotifyRGBDevice(request({ { "Version", QStringLiteral("kb") }, { "Data", data } }), f.collect());
        QCOMPARE(f.replies.size(), 1);
        QVERIFY(f.replies.at(0).success);
        QCOMPARE(f.replies.at(0).text, QString());
        QCOMPARE(f.operations.callCount(), 0);
    }

    void lightingDataCleaning_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("cleaned");
        // Cleaning strips the outer [" and "] and keeps the inner separators.
        QTest::newRow("array") << "[\"A#010203\",\"B#040506\"]"
                               << "A#010203\",\"B#040506";
        // An array holding one empty item cleans to an empty string.
        QTest::newRow("empty array item") << "[\"\"]" << QString();
        // JSON's doubled backslash is reduced to a single one.
        QTest::newRow("doubled backslashes") << "[\"\\\\#000000\"]"
                                             << "\\#000000";
    }
    void lightingDataCleaning()
    {
        QFETCH(QString, data);
        QFETCH(QString, cleaned);
        QCOMPARE(ProfileCommands::cleanLightingData(data), cleaned);
    }

    void builtInDocuments()
    {
        Fixture f;
        // Documents are looked up by name among the built-in configurations.
        f.commands->GetLocalConf(request({ { "Name", QStringLiteral("Mouse") } }), f.collect());
        f.commands->GetLocalConf(request({ { "Name", QStringLiteral("NoSuchModel") } }), f.collect());
        // A path-like name returns empty text, just as an unknown name does.
        f.commands->GetLocalConf(request({ { "Name", QStringLiteral("../drive/Mouse") } }), f.collect());
        f.commands->GetVirtualDevice(QJsonObject(), f.collect());
        QCOMPARE(f.replies.size(), 4);
        QVERIFY(f.replies.at(0).success);
        QVERIFY(f.replies.at(0).text.contains(QStringLiteral("<configuration Ver=\"1.0\" name=\"本地配置\">")));
        QCOMPARE(f.replies.at(1).text, QString());
        // An unknown name still replies success, with empty text.
        QVERIFY(f.replies.at(1).success);
        QCOMPARE(f.replies.at(2).text, QString());
        // The virtual-device document is the XML of a map.
        QVERIFY(f.replies.at(3).text.contains(QStringLiteral("<map>")));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestProfileCommands)
#include "tst_profile_commands.moc"
