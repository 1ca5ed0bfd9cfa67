// What a device holds, asked through the console against a copy of the bundled lab: values written,
// values changed behind the client's back, a device library that cannot read anything back, and
// profiles that give back settings made after they were saved.
#include "support/lab_copy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using support::LabCopy;
using support::requestText;

namespace {

const QString kMouse = QStringLiteral("TSV-MOUSE-M100");

QString listDevices()
{
    return requestText({ { "FuncName", "GetDevicesList" } });
}

QString settingsOf(const QString& version)
{
    return requestText({ { "FuncName", "GetDeviceSettings" }, { "Version", version } });
}

// The middle button of the M100 becomes Ctrl+Shift+V; its DPI stage 2 becomes 1200.
QStringList writeMiddleAndStage2()
{
    return { requestText({ { "FuncName", "CustomButton" }, { "Version", kMouse }, { "Mode", "1" }, { "TaskIndex", "13" },
                 { "Task", "Ctrl+Shift+V" }, { "TaskType", "HOTKEY" }, { "PlayCount", "1" }, { "PlayDelay", "0" },
                 { "PlayType", "1" }, { "PointTo", "中键" } }),
        requestText({ { "FuncName", "WriteDeviceMultimedia" }, { "Version", kMouse }, { "Index", "44" },
            { "Length", "5" }, { "DrviceDataCode", "1200" } }) };
}

// The entry of an array whose member has the value.
QJsonObject entry(const QJsonObject& settings, const char* array, const char* member, const QString& value)
{
    for (const QJsonValue& item : settings.value(QLatin1String(array)).toArray()) {
        if (item.toObject().value(QLatin1String(member)).toString() == value)
            return item.toObject();
    }
    return {};
}

QJsonObject parsed(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A line of "tessavine-lab show ID" after its first words.
QString shown(const LabCopy& lab, const QString& id, const QString& prefix)
{
    for (const QString& line : lab.labTool({ "show", id }).split('\n'))
        if (line.startsWith(prefix + ' '))
            return line.mid(prefix.size() + 1);
    return {};
}

} // namespace

class TestDeviceSettingsConsole : public QObject {
    Q_OBJECT
private slots:
    void showsWhatTheDeviceHolds()
    {
        LabCopy lab;
        QVERIFY(lab.isValid());
        const auto written = lab.console(QStringList { listDevices() } + writeMiddleAndStage2());
        QCOMPARE(written.text(2), QStringLiteral("writeDevices success!"));
        QCOMPARE(written.text(3), QStringLiteral("writeDevices success!"));

        // Another run of the client: what the device holds, not what a page last chose.
        const auto run = lab.console({ listDevices(), settingsOf(kMouse), settingsOf("TSV-KEYBD-K200"),
            settingsOf("TSV-MOUSE-M050"), settingsOf("NO-SUCH-DEVICE") });
        QCOMPARE(run.outcome(2), QStringLiteral("success"));
        const QJsonObject mouse = parsed(run.text(2));
        QCOMPARE(mouse.value("Configuration").toString(), QStringLiteral("TM601"));
        QCOMPARE(mouse.value("Sn").toObject().value("value").toString(), QStringLiteral("M100-000001"));
        const QJsonObject middle = entry(mouse, "Buttons", "TaskIndex", "13");
        QCOMPARE(middle.value("TaskType").toString(), QStringLiteral("HOTKEY"));
        QCOMPARE(middle.value("Task").toString(), QStringLiteral("Ctrl+Shift+V"));
        QCOMPARE(middle.value("source").toString(), QStringLiteral("device"));
        const QJsonObject left = entry(mouse, "Buttons", "TaskIndex", "11");
        QCOMPARE(left.value("Task").toString(), QStringLiteral("单击左键()"));
        QCOMPARE(left.value("source").toString(), QStringLiteral("default"));
        QCOMPARE(mouse.value("Buttons").toArray().size(), 21); // three modes of seven buttons
        const QJsonObject stage2 = entry(mouse, "Blocks", "Index", "44");
        QCOMPARE(stage2.value("DrviceDataCode").toString(), QStringLiteral("1200"));
        QCOMPARE(stage2.value("source").toString(), QStringLiteral("device"));
        QCOMPARE(entry(mouse, "Blocks", "Index", "43").value("DrviceDataCode").toString(), QStringLiteral("400"));
        QCOMPARE(entry(mouse, "Blocks", "Index", "57").value("DrviceDataCode").toString(), QStringLiteral("FF0000"));

        QCOMPARE(parsed(run.text(3)).value("Configuration").toString(), QStringLiteral("TK801"));
        const QJsonObject escape = entry(parsed(run.text(3)), "Buttons", "Name", "Button0");
        QCOMPARE(escape.value("Task").toString(), QStringLiteral("Esc"));
        QCOMPARE(escape.value("TaskType").toString(), QStringLiteral("HOTKEY"));
        QCOMPARE(parsed(run.text(4)).value("Configuration").toString(), QStringLiteral("TM100"));
        QCOMPARE(run.outcome(5), QStringLiteral("failure"));
        QCOMPARE(run.text(5), QStringLiteral("GetDeviceSettings failed: no device NO-SUCH-DEVICE"));

        // Changed behind the client's back: the device wins over what was written.
        lab.labTool({ "poke-property", "mouse", "44", "01,30,00,30,00" });
        const auto poked = lab.console({ listDevices(), settingsOf(kMouse) });
        const QJsonObject changed = entry(parsed(poked.text(2)), "Blocks", "Index", "44");
        QCOMPARE(changed.value("DrviceDataCode").toString(), QStringLiteral("2400"));
        QCOMPARE(changed.value("source").toString(), QStringLiteral("device"));
    }

    // A device library may implement no reads: a write it takes stands (sent once: see the unit test of
    // the writer; here the keeper's start-up re-apply may write the same again, as it cannot compare), and
    // what the device holds is what was last written.
    void libraryWithoutReads()
    {
        LabCopy lab;
        QVERIFY(lab.isValid());
        support::ConsoleOptions options = lab.consoleOptions();
        options.extraArguments << QStringLiteral("--device-library") << QStringLiteral(NO_READS_LIBRARY);
        const auto written = support::runConsole(options, QStringList { listDevices() } + writeMiddleAndStage2());
        QCOMPARE(written.text(2), QStringLiteral("writeDevices success!"));
        QCOMPARE(written.text(3), QStringLiteral("writeDevices success!"));
        QVERIFY(!shown(lab, "mouse", "property 44").isEmpty());
        QFile log(lab.path("app.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("written, not verified"));

        const auto run = support::runConsole(options, { listDevices(), settingsOf(kMouse) });
        const QJsonObject mouse = parsed(run.text(2));
        QCOMPARE(entry(mouse, "Buttons", "TaskIndex", "13").value("Task").toString(), QStringLiteral("Ctrl+Shift+V"));
        QCOMPARE(entry(mouse, "Buttons", "TaskIndex", "13").value("source").toString(), QStringLiteral("store"));
        QCOMPARE(entry(mouse, "Blocks", "Index", "44").value("DrviceDataCode").toString(), QStringLiteral("1200"));
        QCOMPARE(entry(mouse, "Blocks", "Index", "44").value("source").toString(), QStringLiteral("store"));
        QCOMPARE(entry(mouse, "Blocks", "Index", "45").value("source").toString(), QStringLiteral("default"));
    }

    // A profile saved on a device at its factory settings gives them back, also those first made later.
    void profileGivesBackFactorySettings()
    {
        LabCopy lab;
        QVERIFY(lab.isValid());
        const auto run = lab.console({ listDevices(),
            requestText({ { "FuncName", "RestDevice" }, { "Version", kMouse } }),
            requestText({ { "FuncName", "SaveProfile" }, { "Version", kMouse }, { "Name", "Office" } }),
            writeMiddleAndStage2().at(1),
            requestText({ { "FuncName", "ActivateProfile" }, { "Version", kMouse }, { "Name", "Office" } }),
            settingsOf(kMouse) });
        QCOMPARE(run.text(2), QStringLiteral("RestDevice success"));
        QCOMPARE(run.text(3), QStringLiteral("SaveProfile success"));
        QCOMPARE(run.text(4), QStringLiteral("writeDevices success!"));
        QCOMPARE(run.text(5), QStringLiteral("ActivateProfile success: 1 stretches written"));
        QCOMPARE(shown(lab, "mouse", "property 44"), QStringLiteral("01,10,00,10,00"));
        QCOMPARE(entry(parsed(run.text(6)), "Blocks", "Index", "44").value("DrviceDataCode").toString(),
            QStringLiteral("800"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceSettingsConsole)
#include "tst_device_settings_console.moc"
