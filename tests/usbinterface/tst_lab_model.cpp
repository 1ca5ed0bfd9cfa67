/*
 * Checks parseLab on lab files built in memory: each malformed field or file is refused with an
 * error that begins with the JSON location of the fault, defaults and memory contents are filled
 * in, and each device kind gets a path of its own. Every field case starts from saneDevice, which
 * parses, and changes exactly one field. Any error therefore comes from that field, and its
 * message prefix can be compared with startsWith.
 */
#include "lab_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestLabModel : public QObject {
    Q_OBJECT

    static QJsonObject saneDevice()
    {
        // Parses as it stands: the tests rely on a single change being the only reason for a
        // refusal.
        return QJsonObject { { QStringLiteral("id"), QStringLiteral("mouse") },
            { QStringLiteral("kind"), QStringLiteral("col02") },
            { QStringLiteral("productId"), QStringLiteral("0033") },
            { QStringLiteral("identity"), QStringLiteral("TSV-MOUSE-T100") },
            { QStringLiteral("serial"), QStringLiteral("SN1") }, { QStringLiteral("memorySize"), 1024 } };
    }
    static QByteArray labWith(const QJsonObject& device)
    {
        return QJsonDocument(QJsonObject { { QStringLiteral("devices"), QJsonArray { device } } }).toJson();
    }

private slots:
    void refusesBadFieldsByName_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        // An Undefined value tells refusesBadFieldsByName to remove the field instead of setting
        // it.
        QTest::newRow("missing id") << "id" << QJsonValue(QJsonValue::Undefined) << "devices[0].id: missing";
        QTest::newRow("id with slash") << "id" << QJsonValue(QStringLiteral("a/b")) << "devices[0].id:";
        QTest::newRow("unknown kind") << "kind" << QJsonValue(QStringLiteral("usb")) << "devices[0].kind:";
        QTest::newRow("product not hex") << "productId" << QJsonValue(QStringLiteral("xyz")) << "devices[0].productId:";
        // 0x10000 is 65536, one more than the largest 16-bit value 0xFFFF.
        QTest::newRow("product too big") << "productId" << QJsonValue(0x10000) << "devices[0].productId: out of range";
        // Fifteen characters, one more than the 14-byte limit. The serial row below checks the
        // same limit.
        QTest::newRow("long identity") << "identity" << QJsonValue(QStringLiteral("123456789012345"))
                                       << "devices[0].identity: longer than 14 bytes";
        QTest::newRow("col02 without identity")
            << "identity" << QJsonValue(QJsonValue::Undefined) << "devices[0].identity: missing";
        QTest::newRow("long serial") << "serial" << QJsonValue(QStringLiteral("123456789012345"))
                                     << "devices[0].serial: longer than 14 bytes";
        // saneDevice has no versionNumber, so this row adds one with a single character; the
        // default is "10", which has two.
        QTest::newRow("version of one character")
            << "versionNumber" << QJsonValue(QStringLiteral("1")) << "devices[0].versionNumber:";
        // 16 is refused against a sane memorySize of 1024.
        QTest::newRow("memory too small") << "memorySize" << QJsonValue(16) << "devices[0].memorySize:";
        // Addresses are hex: 0x3FF is 1023, and two bytes from there need bytes 1023 and 1024, one
        // past the 1024 that saneDevice gives.
        QTest::newRow("memory region past the end")
            << "memory"
            << QJsonValue(QJsonArray { QJsonObject { { QStringLiteral("address"), QStringLiteral("3FF") },
                   { QStringLiteral("bytes"), QStringLiteral("01,02") } } })
            << "devices[0].memory[0]: reaches past memorySize";
        QTest::newRow("memory bytes not hex")
            << "memory"
            << QJsonValue(QJsonArray { QJsonObject { { QStringLiteral("address"), QStringLiteral("0") },
                   { QStringLiteral("bytes"), QStringLiteral("01,GG") } } })
            << "devices[0].memory[0].bytes:";
        QTest::newRow("property number") << "properties"
                                         << QJsonValue(QJsonObject { { QStringLiteral("300"), QStringLiteral("01") } })
                                         << "devices[0].properties.300:";
        // 0x300 is 768, and 768 + 512 = 1280, which is past memorySize 1024.
        QTest::newRow("button region past the end")
            << "buttonRegion"
            << QJsonValue(QJsonObject {
                   { QStringLiteral("address"), QStringLiteral("300") }, { QStringLiteral("size"), 512 } })
            << "devices[0].buttonRegion: reaches past memorySize";
        // Must be a JSON bool: a string is refused even when it reads as yes.
        QTest::newRow("plugged not bool") << "plugged" << QJsonValue(QStringLiteral("yes")) << "devices[0].plugged:";
    }

    void refusesBadFieldsByName()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        QJsonObject device = saneDevice();
        // Removing the field rather than storing Undefined keeps the key out of the object, so the
        // parser sees the field as absent.
        if (value.isUndefined())
            device.remove(field);
        else
            device.insert(field, value);
        QString error;
        QVERIFY(!parseLab(labWith(device), &error));
        // startsWith lets a row give only the location prefix when the wording that follows
        // doesn't matter.
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("{devices") << "(file): not JSON";
        QTest::newRow("array") << QByteArray("[]") << "(file): not a JSON object";
        QTest::newRow("no devices") << QByteArray("{}") << "devices: missing";
        QTest::newRow("realDevices not bool") << QByteArray("{\"realDevices\":1,\"devices\":[]}") << "realDevices:";
        // activeProgram must be text that is a bare file name: a number, a path containing a slash
        // and a name with a control character are all refused with the same message.
        QTest::newRow("activeProgram not text") << QByteArray("{\"activeProgram\":1,\"devices\":[]}")
                                                << "activeProgram: not a program's file name";
        QTest::newRow("activeProgram a path") << QByteArray("{\"activeProgram\":\"/usr/bin/x\",\"devices\":[]}")
                                              << "activeProgram: not a program's file name";
        QTest::newRow("activeProgram control") << QByteArray("{\"activeProgram\":\"a\\u0007\",\"devices\":[]}")
                                               << "activeProgram: not a program's file name";
        QTest::newRow("device not object") << QByteArray("{\"devices\":[3]}") << "devices[0]: not an object";
        // The first device is accepted, so the error is reported at devices[1], the second
        // occurrence of the id.
        QTest::newRow("repeated id") << QJsonDocument(
            QJsonObject { { QStringLiteral("devices"), QJsonArray { saneDevice(), saneDevice() } } })
                                            .toJson()
                                     << "devices[1].id: repeats an earlier id";
    }

    void refusesBadFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!parseLab(contents, &error));
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }

    void fillsDefaultsAndMemory()
    {
        QJsonObject device = saneDevice();
        // A seed fills the memory that no region sets; the memory region is then laid over it.
        device.insert(QStringLiteral("seed"), 9);
        // The address accepts a "0x" prefix here, while the other rows give plain hex. The bytes
        // are comma-separated hex pairs.
        device.insert(QStringLiteral("memory"),
            QJsonArray { QJsonObject { { QStringLiteral("address"), QStringLiteral("0x10") },
                { QStringLiteral("bytes"), QStringLiteral("0A,FF") } } });
        QString error;
        const auto lab = parseLab(labWith(device), &error);
        QVERIFY2(lab, qPrintable(error));
        const LabDevice& d = lab->devices.first();
        // None of these fields is in saneDevice, so vendorId, versionNumber "10" and plugged true
        // are the parser's defaults.
        QCOMPARE(d.vendorId, 0x258Au);
        QCOMPARE(d.versionNumber, QStringLiteral("10"));
        QVERIFY(d.plugged);
        QCOMPARE(d.initialMemory.size(), 1024);
        // Address 0x10 is 16, so the bytes 0A and FF land at offsets 16 and 17.
        QCOMPARE(d.initialMemory.mid(0x10, 2), QByteArray("\x0A\xFF", 2));
        // Fewer than 100 zero bytes out of 1024 shows that the seed, not zero-filling, supplied
        // the rest.
        QVERIFY(d.initialMemory.count('\0') < 100); // the seed filled it
        // Parsing the same file again gives identical memory, so the fill depends only on the
        // seed.
        QCOMPARE(parseLab(labWith(device), &error)->devices.first().initialMemory, d.initialMemory);
        QVERIFY(d.path.contains(QLatin1String("col02")));
    }

    void generatesPathsDiscoveryRecognises_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("marker");
        // For each kind, the marker is a piece of text that the generated path for that kind must
        // contain.
        QTest::newRow("0103F6") << "0103F6"
                                << "0103F6";
        QTest::newRow("col02") << "col02"
                               << "&col02#";
        // The collection kind's path carries its own mi_02 and col03 markers, distinct from
        // col02's mi_01 and col02.
        QTest::newRow("collection") << "collection"
                                    << "vid_258a&pid_0033&mi_02&col03#";
    }

    void generatesPathsDiscoveryRecognises()
    {
        QFETCH(QString, kind);
        QFETCH(QString, marker);
        QJsonObject device = saneDevice();
        device.insert(QStringLiteral("kind"), kind);
        QString error;
        const auto lab = parseLab(labWith(device), &error);
        QVERIFY2(lab, qPrintable(error));
        QVERIFY2(lab->devices.first().path.contains(marker), qPrintable(lab->devices.first().path));
    }
};

QTEST_GUILESS_MAIN(TestLabModel)
#include "tst_lab_model.moc"
