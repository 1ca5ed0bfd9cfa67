// The device lab end to end: the lab tool plugs a device, the lab watcher
// reports it, the commands list it and update its firmware from an image our
// writer made.
#include "devices/device_commands.h"
#include "plain_device_access.h"
#include "lab_fixture.h"
#include "platform/fake/fake_sleeper.h"
#include "platform/linux/lab_file_device_notifier.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// The lab tools run as separate processes and change the lab file, which the file watcher picks up
// while QTRY waits.
class TestDeviceLabSystem : public QObject {
    Q_OBJECT

    static int tool(const char* name, std::initializer_list<QString> arguments)
    {
        // Returns the tool's exit code; QProcess::execute gives -2 when the program can't be
        // started and -1 when it crashes.
        return QProcess::execute(LabFixture::toolPath(QString::fromUtf8(name)), QStringList(arguments));
    }

private slots:
    void plugListAndUpdate()
    {
        // The spare device starts out unplugged, so the first listing leaves it out.
        QJsonObject spare = LabFixture::mouse(QStringLiteral("spare"), QStringLiteral("TSV-SPARE-S001"));
        spare.insert(QStringLiteral("plugged"), false);
        LabFixture lab(QJsonArray { LabFixture::mouse(), spare });
        PlainDeviceAccess access(LabFixture::libraryPath());
        DeviceCommands commands(access, std::make_shared<FakeSleeper>());
        LabFileDeviceNotifier notifier(lab.labPath());
        QVERIFY(notifier.start());
        commands.addNotifier(&notifier);
        QSignalSpy events(&commands, &DeviceCommands::hostEvent);

        QString list;
        const auto reply = [&list](bool, const QString& text) { list = text; };
        commands.GetDevicesList({}, reply);
        QVERIFY(!list.contains(QLatin1String("TSV-SPARE-S001")));

        QCOMPARE(tool("tessavine-lab",
                     { QStringLiteral("--lab"), lab.labPath(), QStringLiteral("plug"), QStringLiteral("spare") }),
            0);
        // The watcher reports the change in its own time, so the event is waited for.
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).toString(), QStringLiteral("DevicesChanged"));
        QCOMPARE(events.at(0).at(1).toList(), QVariantList { 2 });
        commands.GetDevicesList({}, reply);
        QVERIFY(list.contains(QLatin1String("\"Version\":\"TSV-SPARE-S001\"")));

        const QString image = lab.path(QStringLiteral("update.bin"));
        // The firmware tool writes a 9000-byte image to the given path.
        QCOMPARE(tool("tessavine-mkfirmware", { image, QStringLiteral("--length"), QStringLiteral("9000") }), 0);
        events.clear();
        commands.ExecuteUpdateFirmware(QJsonObject { { QStringLiteral("Version"), QStringLiteral("TSV-SPARE-S001") },
                                           { QStringLiteral("FilePath"), image } },
            reply);
        QTRY_VERIFY(!commands.updatingFirmware());
        // The last update state the spare device sent is "100".
        QTRY_COMPARE(events.last().at(1).toList(), QVariantList { QStringLiteral("100") });
        commands.GetDevicesList({}, reply);
        // The version number goes up to "11" and the serial is unchanged.
        QVERIFY2(list.contains(QLatin1String("\"LastVersionNum\":\"11\",\"Sn\":\"SN-spare\"")), qPrintable(list));

        events.clear();
        QCOMPARE(tool("tessavine-lab",
                     { QStringLiteral("--lab"), lab.labPath(), QStringLiteral("unplug"), QStringLiteral("mouse") }),
            0);
        QTRY_COMPARE(events.size(), 1);
        // The unplug, like the plug earlier, is one event, sent as 1.
        QCOMPARE(events.at(0).at(1).toList(), QVariantList { 1 });
    }

    // The bundled lab and sample image: the older mouse updates to version "11".
    void defaultLabUpdatesItsOlderDevice()
    {
        LabFixture lab;
        // The bundled lab and sample image are read from the directory named by TESSAVINE_BIN_DIR.
        const QDir bin(qEnvironmentVariable("TESSAVINE_BIN_DIR"));
        // QFile::copy doesn't overwrite, so the fixture's lab file is removed first.
        QFile::remove(lab.labPath());
        QVERIFY(QFile::copy(bin.filePath(QStringLiteral("lab/default-lab.json")), lab.labPath()));
        const QString image = lab.path(QStringLiteral("firmware.bin"));
        QVERIFY(QFile::copy(bin.filePath(QStringLiteral("lab/sample-firmware.bin")), image));
        // The lab tool's check must pass on the copied lab before the library uses it.
        QCOMPARE(tool("tessavine-lab", { QStringLiteral("--lab"), lab.labPath(), QStringLiteral("check") }), 0);

        PlainDeviceAccess access(LabFixture::libraryPath());

        DeviceCommands commands(access, std::make_shared<FakeSleeper>());
        QSignalSpy events(&commands, &DeviceCommands::hostEvent);
        QString list;
        const auto reply = [&list](bool, const QString& text) { list = text; };
        commands.GetDevicesList({}, reply);
        QCOMPARE(access.devices().devices().keys(),
            QStringList({ QStringLiteral("TSV-KEYBD-K200"), QStringLiteral("TSV-MOUSE-M050"),
                QStringLiteral("TSV-MOUSE-M100") }));
        // Before the update, the older mouse is at version number "10".
        QCOMPARE(access.devices().find(QStringLiteral("TSV-MOUSE-M050")).value(QLatin1String("LastVersionNum")),
            QJsonValue(QStringLiteral("10")));

        commands.ExecuteUpdateFirmware(QJsonObject { { QStringLiteral("Version"), QStringLiteral("TSV-MOUSE-M050") },
                                           { QStringLiteral("FilePath"), image } },
            reply);
        QTRY_VERIFY(!commands.updatingFirmware());
        QTRY_COMPARE(events.last().at(1).toList(), QVariantList { QStringLiteral("100") });
        commands.GetDevicesList({}, reply);
        QCOMPARE(access.devices().find(QStringLiteral("TSV-MOUSE-M050")).value(QLatin1String("LastVersionNum")),
            QJsonValue(QStringLiteral("11")));
    }
};

QTEST_GUILESS_MAIN(TestDeviceLabSystem)
#include "tst_device_lab_system.moc"
