// The console against a copy of the bundled lab: device commands reach the lab
// library, and what they wrote is read back with the lab tool.
#include "support/lab_copy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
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
        // Each LabCopy is a fresh temporary lab, so this test's writes cannot reach other tests.
        support::LabCopy lab;
        QVERIFY(lab.isValid());
        // Requests 1 to 6: the device list, a button task on the M100 mouse, an RGB frame and a
        // serial for the K200 keyboard, a macro task on the mouse, and a task for a device the lab
        // lacks.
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
        // Six replies means every request was answered, the failing one included.
        QCOMPARE(replies.size(), 6);

        // The device list arrives as JSON text inside the reply's text field, so it is parsed a
        // second time.
        const QJsonArray devices = QJsonDocument::fromJson(replies[1].value("text").toString().toUtf8()).array();
        QStringList keys;
        for (const QJsonValue& device : devices)
            keys << device.toObject().value("Version").toString();
        // Sorting makes the check independent of the order in which the devices are listed.
        keys.sort();
        QCOMPARE(keys, (QStringList { "TSV-KEYBD-K200", "TSV-MOUSE-M050", "TSV-MOUSE-M100" }));

        QCOMPARE(replies[2].value("reply").toString(), QString("success"));
        QCOMPARE(replies[2].value("text").toString(), QString("writeDevices success!"));
        // The lab tool reads the same lab file the console wrote, so the property line proves the
        // write reached the file, not just the reply.
        QVERIFY(lab.labTool({ "show", "mouse" }).contains("property 16 01,00,00,00,00,00,00,00,00,00,00,01,21,00,00"));

        QCOMPARE(replies[3].value("reply").toString(), QString("success"));
        // A single NotifyRGBDevice must leave the tool's frame output starting with "frames 1";
        // the whole output is printed if not.
        const QString frame = lab.labTool({ "frame", "keyboard" });
        QVERIFY2(frame.startsWith("frames 1"), qPrintable(frame));

        QCOMPARE(replies[4].value("reply").toString(), QString("success"));
        // The serial is read back from the keyboard's stored state, not from the reply text.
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
        // fw.bin is a copy of the sample image; bad.bin is 5000 'x' bytes, which the first run
        // must reject.
        const QString image = lab.path("fw.bin");
        const QString bad = lab.path("bad.bin");
        QVERIFY(QFile::copy(lab.path("lab/sample-firmware.bin"), image));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write(QByteArray(5000, 'x'));
        badFile.close();

        // Only this run's events are kept; the last one carries the update's outcome.
        QList<QJsonObject> events = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }),
                        requestText({ { "FuncName", "ExecuteUpdateFirmware" }, { "Version", "TSV-MOUSE-M050" },
                            { "FilePath", bad } }) })
                                        .events;
        QVERIFY(!events.isEmpty());
        // The rejected image ends with the argument "-1", and the lab tool must still see the old
        // mouse at version 10.
        QCOMPARE(events.last().value("args").toArray(), QJsonArray { "-1" });
        QVERIFY(lab.labTool({ "show", "old-mouse" }).contains("version 10"));

        events = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }),
                        requestText({ { "FuncName", "ExecuteUpdateFirmware" }, { "Version", "TSV-MOUSE-M050" },
                            { "FilePath", image } }) })
                     .events;
        // More than two events means progress was reported between the start and the end, and the
        // final one must be RefreshUpdateState at 100.
        QVERIFY(events.size() > 2);
        QCOMPARE(events.last().value("event").toString(), QString("RefreshUpdateState"));
        QCOMPARE(events.last().value("args").toArray(), QJsonArray { "100" });

        // A separate console started afterwards reads the list again; text(1) is request 1's reply
        // text, which must show version 11 next to the mouse's serial.
        const support::ConsoleRun after = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }) });
        QVERIFY(after.text(1).contains("\"LastVersionNum\":\"11\",\"Sn\":\"M050-000042\""));
    }

    // The client's catalog offers the lab's older mouse the sample image as version 11; one request starts the
    // update with the file offered, progress tells its steps, and the mouse reports 11 afterwards, when nothing
    // newer is offered. The catalog's own image stays.
    void oneClickFirmwareUpdate()
    {
        support::LabCopy lab;
        QVERIFY(lab.isValid());
        // The catalog's image in the build folder is checked again at the end to show the update
        // neither moved nor deleted it.
        const QString shipped = qEnvironmentVariable("TESSAVINE_BIN_DIR") + "/firmware/lab-sample.bin";
        QVERIFY(QFileInfo::exists(shipped));
        // The process is driven by hand instead of through runConsole because the update request
        // needs the File path, which exists only once request 2 is answered.
        std::unique_ptr<QProcess> console = support::startConsole(lab.consoleOptions());
        QVERIFY(console);
        QByteArray output;
        // Both requests go in one write, one request per line.
        console->write("{\"FuncName\":\"GetDevicesList\"}\n{\"FuncName\":\"GetFirmwareOffer\",\"Version\":\"TSV-MOUSE-M050\"}\n");
        // output collects standard output until the start of request 2's reply has arrived.
        QVERIFY(support::waitForOutput(*console, output, "{\"request\":2,"));
        QJsonObject offer;
        // Every line is scanned because other lines may come before request 2's reply; a partial
        // last line parses to an empty object with request 0 and is skipped.
        for (const QByteArray& line : output.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value("request").toInt() == 2)
                offer = QJsonDocument::fromJson(object.value("text").toString().toUtf8()).object();
        }
        QCOMPARE(offer.value("Installed").toString(), QString("10"));
        QCOMPARE(offer.value("Available").toString(), QString("11"));
        const QString file = offer.value("File").toString();
        // The offered file is passed back unchanged as FilePath, so it must be an absolute path
        // that exists.
        QVERIFY2(QFileInfo(file).isAbsolute() && QFileInfo::exists(file), qPrintable(file));
        console->write(requestText({ { "FuncName", "ExecuteUpdateFirmware" }, { "Version", "TSV-MOUSE-M050" },
                                       { "FilePath", file } })
                           .toUtf8()
            + '\n');
        // Closing input lets the console end once the update completes; 120 s covers the firmware
        // waits.
        console->closeWriteChannel();
        QVERIFY(console->waitForFinished(120000));
        // output already holds what waitForOutput read; the rest is appended so progress covers
        // the whole run.
        output += console->readAllStandardOutput();
        QCOMPARE(console->exitCode(), 0);
        QStringList progress;
        // Each RefreshUpdateState event carries its percentage as text in its first argument.
        for (const QByteArray& line : output.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value("event").toString() == QLatin1String("RefreshUpdateState"))
                progress << object.value("args").toArray().at(0).toString();
        }
        // On an empty list value(-1) gives an empty string, so a run without progress fails the
        // comparison instead of crashing.
        QCOMPARE(progress.value(progress.size() - 1), QString("100"));
        // The steps in order: the boot loader, erasing, writing from 10 to 90, checking, restarting, done.
        QCOMPARE(progress.mid(0, 3), (QStringList { "5", "7", "10" }));
        QCOMPARE(progress.mid(progress.size() - 4), (QStringList { "90", "92", "95", "100" }));
        QVERIFY2(QSet<QString>(progress.begin(), progress.end()).size() > 5, qPrintable(progress.join(QLatin1Char(','))));
        QStringList sorted = progress;
        // Sorting numerically matters because as strings "10" < "5"; comparing with the sorted
        // copy shows progress never went back.
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        QCOMPARE(progress, sorted);
        QVERIFY(QFileInfo::exists(shipped));

        // Request 2 asks for the offer again: installed is now 11 and nothing newer is offered, so
        // Available and File are empty.
        const support::ConsoleRun after = lab.console({ requestText({ { "FuncName", "GetDevicesList" } }),
            requestText({ { "FuncName", "GetFirmwareOffer" }, { "Version", "TSV-MOUSE-M050" } }) });
        QVERIFY(after.text(1).contains("\"LastVersionNum\":\"11\""));
        QCOMPARE(QJsonDocument::fromJson(after.text(2).toUtf8()).object(),
            (QJsonObject { { "Installed", "11" }, { "Available", "" }, { "File", "" } }));
    }
};

QTEST_GUILESS_MAIN(TestConsoleDevices)
#include "tst_console_devices.moc"
