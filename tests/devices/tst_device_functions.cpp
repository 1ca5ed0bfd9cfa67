// Device operations by key against the lab library: how texts become library
// calls, and what the lab received.
#include "devices/device_functions.h"
#include "devices/device_text.h"
#include "lab_fixture.h"
#include "lab_store.h"

#include <QtTest>

namespace {

// Opens a new store on each call, so the state shows all that the library has written so far.
DeviceState labState(const LabFixture& lab)
{
    LabStore store(lab.labPath());
    store.refresh();
    return store.state().devices.value(QStringLiteral("mouse"));
}

} // namespace

// Each test gets a fresh lab and a fresh library handle from init(), so state the lab recorded
// never carries over between tests.
class TestDeviceFunctions : public QObject {
    Q_OBJECT

    std::unique_ptr<LabFixture> m_lab;
    DeviceMap m_map;
    std::unique_ptr<DeviceFunctions> m_functions;
    const QString m_key = QStringLiteral("TSV-MOUSE-T100");

private slots:
    void init()
    {
        m_lab = std::make_unique<LabFixture>();
        // The functions are given the map, and init fills it, so calls by key can find the listed
        // device.
        m_functions = std::make_unique<DeviceFunctions>(LabFixture::libraryPath(), &m_map);
        QVERIFY(m_functions->isLoaded());
        m_map.replace(m_functions->ListDevices());
        QVERIFY(m_map.contains(m_key));
    }

    void readsTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("address");
        // Texts are read as hex with or without "0x": "0x1A0" and "1A0" are both 416.
        QTest::newRow("0x prefix") << "0x1A0" << 416u;
        QTest::newRow("bare hex") << "1A0" << 416u;
        // Reading stops at the first non-hex character: "1Ag7" reads "1A", which is 26.
        QTest::newRow("stops at non-hex") << "1Ag7" << 26u;
        // With no digits at all the address is 0.
        QTest::newRow("no digits") << "zz" << 0u;
        QTest::newRow("empty") << "" << 0u;
    }

    void readsTexts()
    {
        QFETCH(QString, text);
        QFETCH(uint, address);
        QCOMPARE(devicetext::address(text), address);
    }

    void writesRegions_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("written");
        // Each comma-separated part is one hex byte; "7" gives 0x07.
        QTest::newRow("three bytes") << "3"
                                     << "0A,FF,7" << true << QByteArray("\x0A\xFF\x07", 3);
        // Fewer parts than the size is refused, and the lab memory stays zero.
        QTest::newRow("too few parts") << "3"
                                       << "1,2" << false << QByteArray(3, '\0');
        QTest::newRow("empty part is zero") << "3"
                                            << "1,,2" << true << QByteArray("\x01\x00\x02", 3);
        // Only the low 8 bits of a part are kept: "1FF" is written as 0xFF.
        QTest::newRow("low 8 bits") << "1"
                                    << "1FF" << true << QByteArray("\xFF", 1);
        QTest::newRow("size 0 with a list") << "0"
                                            << "5" << false << QByteArray(1, '\0');
        QTest::newRow("invalid size") << "x"
                                      << "5" << false << QByteArray(1, '\0');
        // A size of 2049 is larger than the buffer, so even a full list is refused.
        QTest::newRow("longer than the buffer")
            << "2049" << QString(QStringLiteral("1,")).repeated(2048) + QStringLiteral("1") << false
            << QByteArray(4, '\0');
    }

    void writesRegions()
    {
        QFETCH(QString, size);
        QFETCH(QString, bytes);
        QFETCH(bool, result);
        QFETCH(QByteArray, written);
        QCOMPARE(m_functions->WriteRegion(m_key, QStringLiteral("0x100"), size, bytes), result);
        // Every row writes at 0x100, so only that part of the lab memory is compared, as long as
        // the expected bytes.
        QCOMPARE(labState(*m_lab).memory.mid(0x100, written.size()), written);
    }

    void blankAndClear()
    {
        QVERIFY(m_functions->IsRegionBlank(m_key, QStringLiteral("10"), QStringLiteral("240")));
        // Writes 0 and 9 at 0x10: the two-byte region isn't blank, while its first byte alone
        // still is.
        QVERIFY(m_functions->WriteRegion(m_key, QStringLiteral("0x10"), QStringLiteral("2"), QStringLiteral("0,9")));
        QVERIFY(!m_functions->IsRegionBlank(m_key, QStringLiteral("10"), QStringLiteral("2")));
        QVERIFY(m_functions->IsRegionBlank(m_key, QStringLiteral("10"), QStringLiteral("1")));
        // Clearing the two bytes makes the region blank again.
        QVERIFY(m_functions->ClearRegion(m_key, QStringLiteral("10"), QStringLiteral("2")));
        QVERIFY(m_functions->IsRegionBlank(m_key, QStringLiteral("10"), QStringLiteral("2")));
        // Bounds of the buffers: refused, nothing read or written.
        QVERIFY(!m_functions->IsRegionBlank(m_key, QStringLiteral("0"), QStringLiteral("241")));
        QVERIFY(!m_functions->ClearRegion(m_key, QStringLiteral("0"), QStringLiteral("2049")));
        // A negative size is refused as well.
        QVERIFY(!m_functions->ClearRegion(m_key, QStringLiteral("0"), QStringLiteral("-1")));
        // No key check here: the library refuses the empty path, so the zero buffer reads blank.
        QVERIFY(m_functions->IsRegionBlank(QStringLiteral("absent"), QStringLiteral("0"), QStringLiteral("4")));
        QVERIFY(!m_functions->ClearRegion(QStringLiteral("absent"), QStringLiteral("0"), QStringLiteral("4")));
    }

    void keyCheckedOperations()
    {
        const QString absent = QStringLiteral("absent");
        QVERIFY(!m_functions->ResetDevice(absent));
        QVERIFY(!m_functions->ResetButtonData(absent));
        QVERIFY(!m_functions->WriteProperty(absent, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
        QVERIFY(!m_functions->WriteDeviceProperty(absent, QStringLiteral("3"), QStringLiteral("SN"), QString()));
        QVERIFY(!m_functions->NotifyRgb(absent, QByteArray(1024, '\0')));

        QVERIFY(m_functions->ResetButtonData(m_key));
        QVERIFY(m_functions->ResetDevice(m_key));
        // Property 263 is kept as its low 8 bits, 263 − 256 = 7, and its two parts match the count
        // of 2.
        QVERIFY(m_functions->WriteProperty(m_key, QStringLiteral("263"), QStringLiteral("A,B"), QStringLiteral("2")));
        // A count of 3 with only two parts is refused.
        QVERIFY(!m_functions->WriteProperty(m_key, QStringLiteral("7"), QStringLiteral("A,B"), QStringLiteral("3")));
        QVERIFY(m_functions->WriteDeviceProperty(m_key, QStringLiteral("3"), QStringLiteral("SN-Ü1"), QString()));
        QVERIFY(
            !m_functions->WriteDeviceProperty(m_key, QStringLiteral("3"), QString(2049, QLatin1Char('x')), QString()));
        QVERIFY(m_functions->NotifyRgb(m_key, QByteArray(1024, '\x22')));
        QVERIFY(m_functions->NotifyRgb(m_key, QByteArray(10, '\x33')));
        // Frames of up to 1024 bytes are accepted; 1025 is refused, which leaves two frames
        // counted.
        QVERIFY(!m_functions->NotifyRgb(m_key, QByteArray(1025, '\x44')));

        const DeviceState s = labState(*m_lab);
        QCOMPARE(s.properties.value(7), QByteArray("\x0A\x0B", 2)); // property 263 is sent as its low 8 bits
        QCOMPARE(s.serial, QStringLiteral("SN-Ü1")); // every UTF-8 byte, not one per character
        QCOMPARE(s.frameCount, 2);
        // A short frame is padded with zeros to 1024 bytes.
        QCOMPARE(s.lastFrame, QByteArray(10, '\x33') + QByteArray(1014, '\0'));
        QCOMPARE(s.resets[2], 1);
        QCOMPARE(s.resets[3], 1);
    }

    void missingLibraryAnswersFalse()
    {
        // A library that fails to load makes every call answer as the library itself would refuse
        // it.
        DeviceFunctions none(QStringLiteral("/nonexistent/libUsbInterface.so"), &m_map);
        QVERIFY(!none.isLoaded());
        QVERIFY(none.ListDevices().isEmpty());
        QVERIFY(!none.ResetDevice(m_key));
        QVERIFY(!none.WriteRegion(m_key, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1")));
        // A region reads blank here for the same reason as for an absent key: nothing fills the
        // zero buffer.
        QVERIFY(none.IsRegionBlank(m_key, QStringLiteral("0"), QStringLiteral("4")));
    }
};

QTEST_GUILESS_MAIN(TestDeviceFunctions)
#include "tst_device_functions.moc"
