// The console against a copy of the bundled lab: device commands reach the lab
// library, and what they wrote is read back with the lab tool.
#include "support/lab_copy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

using support::requestText;

} // namespace

class TestConsoleDevices : public QObject {
    Q_OBJECT
private slots:
    void commandsReachTheLab()
    {
        support::LabCopy lab;
        QVERIFY(lab.isValid());
        const support::ConsoleRun run = lab.console({
            requestText({ { "FuncName", "GetDevicesList" } }),
            requestText({ { "FuncName", "CustomButton" }, { "Version", "TSV-MOUSE-M100" }, { "Mode", "1" },
                { "TaskIndex", "16" }, { "Task", "DPI+" }, { "TaskType", "MOUSE" }, { "PlayCount", "1" },
                { "PlayDelay", "50" }, { "PlayType", "1" }, { "PointTo", "" } }),
            requestText({ { "FuncName", "NotifyRGBDevice" }, { "Version", "TSV-KEYBD-K200" },
                { "Data", "[\"ESC#FF0000\",\"F1#00FF00\"]" } }),
            requestText({ { "FuncName", "WriteDeviceSn" }, { "Version", "TSV-KEYBD-K200" }, { "Sn", "SN0042" } }),
            requestText({ { "FuncName", "CustomButton" }, { "Version", "TSV-MOUSE-M100" }, { "Mode", "1" },
                { "TaskIndex", "11" }, { "Task", "键盘按下(a)延迟(50)键盘弹起(A)" }, { "TaskType", "MACRO" },
                { "PlayCount", "1" }, { "PlayDelay", "50" }, { "PlayType", "3" }, { "PointTo", "" } }),
            requestText({ { "FuncName", "CustomButton" }, { "Version", "NO-SUCH-DEVICE" }, { "Mode", "1" },
                { "TaskIndex", "16" }, { "Task", "DPI+" }, { "TaskType", "MOUSE" }, { "PlayCount", "1" },
                { "PlayDelay", "50" }, { "PlayType", "1" }, { "PointTo", "" } }),
        });
        const QMap<int, QJsonObject>& replies = run.replies;
        QCOMPARE(replies.size(), 6);

        const QJsonArray devices = QJsonDocument::fromJson(replies[1].value("text").toString().toUtf8()).array();
        QStringList keys;
        for (const QJsonValue& device : devices)
            keys << device.toObject().value("Version").toString();
        keys.sort();
        QCOMPARE(keys, (QStringList { "TSV-KEYBD-K200", "TSV-MOUSE-M050", "TSV-MOUSE-M100" }));

        QCOMPARE(replies[2].value("reply").toString(), QString("success"));
        QCOMPARE(replies[2].value("text").toString(), QString("writeDevices success!"));
        QVERIFY(lab.labTool({ "show", "mouse" }).contains("property 16 01,00,00,00,00,00,00,00,00,00,00,01,21,00,00"));

        QCOMPARE(replies[3].value("reply").toString(), QString("success"));
        const QString frame = lab.labTool({ "frame", "keyboard" });
        QVERIFY2(frame.startsWith("frames 1"), qPrintable(frame));

        QCOMPARE(replies[4].value("reply").toString(), QString("success"));
        QVERIFY(lab.labTool({ "show", "keyboard" }).contains("serial SN0042"));

        // A macro lands behind its button reference, its steps encoded.
        QCOMPARE(replies[5].value("reply").toString(), QString("success"));
        QVERIFY(lab.labTool({ "show", "mouse" })
                    .contains("property 11 01,03,01,00,00,00,00,00,00,00,00,04,65,09,00,84,04,00,06,32,00,04,04,00"));

        // A device that is not attached: the write fails and the page hears it.
        QCOMPARE(replies[6].value("reply").toString(), QString("failure"));
    }

    // The real firmware waits (about 35 s) run here: the console's end of
    // input waits for the update, and a second console sees the new version.
    void firmwareUpdateThroughTheConsole()
    {
        support::LabCopy lab;
        QVERIFY(lab.isValid());
        const QString image = lab.path("fw.bin");
        const QString bad = lab.path("bad.bin");
        QVERIFY(QFile::copy(lab.path("lab/sample-firmware.bin"), image));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write(QByteArray(5000, 'x'));
        badFile.close();

        QList<QJsonObject> events = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }),
                        requestText({ { "FuncName", "ExecuteUpdateFirmware" }, { "Version", "TSV-MOUSE-M050" },
                            { "FilePath", bad } }) })
                                        .events;
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last().value("args").toArray(), QJsonArray { "-1" });
        QVERIFY(lab.labTool({ "show", "old-mouse" }).contains("version 10"));

        events = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }),
                        requestText({ { "FuncName", "ExecuteUpdateFirmware" }, { "Version", "TSV-MOUSE-M050" },
                            { "FilePath", image } }) })
                     .events;
        QVERIFY(events.size() > 2);
        QCOMPARE(events.last().value("event").toString(), QString("RefreshUpdateState"));
        QCOMPARE(events.last().value("args").toArray(), QJsonArray { "100" });

        const support::ConsoleRun after = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }) });
        QVERIFY(after.text(1).contains("\"LastVersionNum\":\"11\",\"Sn\":\"M050-000042\""));
    }
};

QTEST_GUILESS_MAIN(TestConsoleDevices)
#include "tst_console_devices.moc"
