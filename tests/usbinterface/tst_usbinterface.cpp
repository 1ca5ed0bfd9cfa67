// The device library as the client sees it: loaded by path, called through its
// C exports, over a lab in a temporary folder.
#include "device_table_layout.h"
#include "firmware_image.h"
#include "lab_fixture.h"
#include "lab_store.h"
#include "usbinterface.h"

#include <QLibrary>
#include <QProcess>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

// Each test builds its own Library after its LabFixture, so TESSAVINE_LAB already names that
// test's lab when the library is called.
struct Library {
    QLibrary lib { LabFixture::libraryPath() };
// Resolves the export by its own name and casts it to the type declared in usbinterface.h. A
// symbol that is not found leaves the member null.
#define EXPORT(name) decltype(&::name) name = reinterpret_cast<decltype(&::name)>(lib.resolve(#name))
    EXPORT(DeviceExist);
    EXPORT(dcDevices);
    EXPORT(Reset);
    EXPORT(dcReadAddress);
    EXPORT(dcWriteAddress);
    EXPORT(dcWriteProperty);
    EXPORT(dcWriteDeviceProperty);
    EXPORT(dcNotifyRGBDevice);
    EXPORT(UpdateVersion);
    EXPORT(EraseRom);
    EXPORT(WriteRom);
    EXPORT(CheckRom);
    EXPORT(FinishUpdateRom);
#undef EXPORT
};

// The pointer is into the QString's UTF-16 data and is valid only while that string lives. A
// temporary passed in lasts until the end of the full call expression.
const char16_t* wide(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// The reply buffer starts with a 16-byte header. Its first eight bytes hold the address and size
// as little-endian 32-bit values, for example 0x100 and 3 give 00 01 00 00 03 00 00 00. The data
// starts at offset 16, which leaves 240 bytes for data in the 256-byte buffer. A failed call
// returns an empty array.
QByteArray readMemory(Library& l, const QString& path, quint32 address, quint32 size)
{
    QByteArray buf(256, '\0');
    if (!l.dcReadAddress(wide(path), reinterpret_cast<uint8_t*>(buf.data()), address, size))
        return {};
    return buf.mid(16, int(size));
}

// The data is copied to the front of a zeroed 2048-byte buffer, and only the data's own size is
// passed as the length.
bool writeMemory(Library& l, const QString& path, quint32 address, const QByteArray& data)
{
    QByteArray buf(2048, '\0');
    buf.replace(0, data.size(), data);
    return l.dcWriteAddress(
        wide(path), reinterpret_cast<const uint8_t*>(buf.constData()), address, quint32(data.size()));
}

int tableCount(Library& l, QByteArray* table = nullptr)
{
    QByteArray t(int(devtable::TableSize), '\0');
    // A null filter lists every device. The return value is the count of entries, and the first
    // byte of the table holds the same count.
    const int n = l.dcDevices(reinterpret_cast<uint8_t*>(t.data()), nullptr);
    if (table)
        *table = t;
    return n;
}

QString bootPath(Library& l)
{
    QByteArray out(500, '\0');
    // Looks for a device matching this Vid/Pid text. When one exists, its path is written to out
    // as NUL-terminated UTF-16; when none matches, the result is an empty string.
    if (!l.DeviceExist(wide(QStringLiteral("Vid_258a&Pid_ff12")), reinterpret_cast<uint8_t*>(out.data())))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()));
}

} // namespace

class TestUsbInterface : public QObject {
    Q_OBJECT

private slots:
    // A null dcDevices means the library did not load or lacks that export, and that would fail
    // every test after it.
    void initTestCase() { QVERIFY2(Library().dcDevices, "libUsbInterface.so not loadable"); }

    void fillsTheDeviceTable()
    {
        QJsonObject unplugged = LabFixture::mouse(QStringLiteral("spare"), QStringLiteral("TSV-SPARE-0001"));
        unplugged.insert(QStringLiteral("plugged"), false);
        LabFixture lab(QJsonArray { LabFixture::mouse(), unplugged });
        Library l;
        QByteArray table;
        // The unplugged "spare" device is left out, so only the mouse is listed.
        QCOMPARE(tableCount(l, &table), 1);
        QCOMPARE(quint8(table.at(0)), quint8(1));
        // Entries start at offset 2 of the table and are EntrySize bytes each.
        const QByteArray entry = table.mid(2, int(devtable::EntrySize));
        // The 14-byte identity is followed directly by "V" and the version "10", which makes 17
        // bytes from entry offset 40.
        QCOMPARE(entry.mid(40, 17), QByteArray("TSV-MOUSE-T100V10"));
        // The serial starts at entry offset 57 and ends with a NUL.
        QCOMPARE(entry.mid(57, 9), QByteArray("SN-mouse\0", 9));
        QCOMPARE(quint8(entry.at(73)), quint8(0x8A));
        // The device path is stored as NUL-terminated UTF-16 from entry offset 1085, and it
        // matches what col02Path builds.
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.constData() + 1085)),
            LabFixture::col02Path(QStringLiteral("mouse")));

        // A filter without the device's collection leaves it out.
        const uint16_t filter[40] = { 1, 0xFFAA };
        QCOMPARE(l.dcDevices(reinterpret_cast<uint8_t*>(table.data()), filter), 0);
    }

    void readsAndWritesMemoryWithinBounds()
    {
        LabFixture lab;
        Library l;
        const QString path = LabFixture::col02Path(QStringLiteral("mouse"));
        QVERIFY(writeMemory(l, path, 0x100, QByteArray("\x0A\xFF\x07", 3)));
        QByteArray buf(256, '\0');
        QVERIFY(l.dcReadAddress(wide(path), reinterpret_cast<uint8_t*>(buf.data()), 0x100, 3));
        QCOMPARE(buf.left(8), QByteArray("\x00\x01\x00\x00\x03\x00\x00\x00", 8)); // address, size
        QCOMPARE(buf.mid(16, 4), QByteArray("\x0A\xFF\x07\x00", 4));

        // 241 bytes of data would not fit in the 256-byte reply after its 16-byte header.
        QVERIFY(!l.dcReadAddress(wide(path), reinterpret_cast<uint8_t*>(buf.data()), 0, 241));
        // 4090 + 8 = 4098, which is past the mouse's memorySize of 4096. The write of 2 bytes at
        // 4095 below fails for the same reason.
        QVERIFY(!l.dcReadAddress(wide(path), reinterpret_cast<uint8_t*>(buf.data()), 4090, 8));
        QVERIFY(!writeMemory(l, path, 4095, QByteArray(2, 'x')));
        // An empty path and a path no device has are both refused.
        QVERIFY(!writeMemory(l, QString(), 0, QByteArray(2, 'x')));
        QVERIFY(!writeMemory(l, QStringLiteral("no such path"), 0, QByteArray(2, 'x')));
    }

    void resetsRestoreTheInitialContents()
    {
        QJsonObject device = LabFixture::mouse();
        device.insert(QStringLiteral("buttonRegion"),
            QJsonObject { { QStringLiteral("address"), QStringLiteral("0") }, { QStringLiteral("size"), 16 } });
        LabFixture lab(QJsonArray { device });
        Library l;
        const QString path = LabFixture::col02Path(QStringLiteral("mouse"));
        QVERIFY(writeMemory(l, path, 0, QByteArray(32, '\x55')));
        // The button region covers bytes 0 to 15. Mode 3 puts back only that region, so bytes 16
        // to 31 still hold 0x55.
        QVERIFY(l.Reset(wide(path), 3, 0));
        QCOMPARE(readMemory(l, path, 0, 32), QByteArray(16, '\0') + QByteArray(16, '\x55'));
        // Mode 2 restores every byte read here, and all 32 come back as zero.
        QVERIFY(l.Reset(wide(path), 2, 0));
        QCOMPARE(readMemory(l, path, 0, 32), QByteArray(32, '\0'));
        // Mode 7 and a path no device has are both refused.
        QVERIFY(!l.Reset(wide(path), 7, 0));
        QVERIFY(!l.Reset(wide(QStringLiteral("other")), 2, 0));
    }

    void bootLoaderTakesTheDeviceOutOfTheTable()
    {
        LabFixture lab;
        Library l;
        const QString path = LabFixture::col02Path(QStringLiteral("mouse"));
        QVERIFY(bootPath(l).isEmpty());
        // Mode 1 takes the device out of the table, makes it unreadable at its old path, and
        // brings up a boot-loader device under pid_ff12.
        QVERIFY(l.Reset(wide(path), 1, 0));
        QCOMPARE(tableCount(l), 0);
        QVERIFY(!l.dcReadAddress(wide(path), reinterpret_cast<uint8_t*>(QByteArray(256, '\0').data()), 0, 1));
        const QString boot = bootPath(l);
        QVERIFY(boot.contains(QLatin1String("pid_ff12")));

        const QByteArray image = QByteArray(2500, '\x42');
        // The expected check value is the CRC-32 of the whole 2500-byte image, as computed by
        // fwimage.
        const uint32_t goodCheck = fwimage::crc32(reinterpret_cast<const uint8_t*>(image.constData()), 2500);
        QByteArray block(2048, '\0');
        l.EraseRom(wide(boot));
        block.replace(0, 2000, image.left(2000));
        // The image is written in two pieces, 2000 bytes at offset 0 and 500 at offset 2000, each
        // copied to the front of the same 2048-byte block.
        l.WriteRom(wide(boot), reinterpret_cast<const uint8_t*>(block.constData()), 2000, 0);
        block.fill('\0');
        block.replace(0, 500, image.mid(2000));
        l.WriteRom(wide(boot), reinterpret_cast<const uint8_t*>(block.constData()), 500, 2000);

        // A wrong check value: the boot loader refuses to finish and stays.
        l.CheckRom(wide(boot), 2500, goodCheck ^ 1);
        l.FinishUpdateRom(wide(boot));
        QCOMPARE(bootPath(l), boot);
        QCOMPARE(tableCount(l), 0);

        // With the correct value the finish is accepted: the boot loader disappears and the mouse
        // is listed again.
        l.CheckRom(wide(boot), 2500, goodCheck);
        l.FinishUpdateRom(wide(boot));
        QVERIFY(bootPath(l).isEmpty());
        QCOMPARE(tableCount(l), 1);
        // Writing version 0x11 appears in the table as the two characters "11" at entry offset 55,
        // the place where "10" sat.
        l.UpdateVersion(wide(path), 2, 0x11);
        QByteArray table;
        tableCount(l, &table);
        QCOMPARE(table.mid(2 + 55, 2), QByteArray("11"));

        LabStore store(lab.labPath());
        QVERIFY(store.refresh());
        // Each boot-loader call, including the refused finish, is recorded in order in the lab
        // state that another reader loads from the file.
        QCOMPARE(store.state().devices.value(QStringLiteral("mouse")).updateLog,
            QStringLiteral("erase|write 2000@0|write 500@2000|check failed|finish refused|check passed|finish")
                .split(QLatin1Char('|')));
    }

    void propertiesSerialAndFrames()
    {
        LabFixture lab;
        Library l;
        const QString path = LabFixture::col02Path(QStringLiteral("mouse"));
        QByteArray buf(2048, '\0');
        buf.replace(0, 6, "NEW-SN");
        // Writes the 6 bytes "NEW-SN". The table later shows them as the serial. The same call
        // with 0x1234 as its last argument is refused.
        QVERIFY(l.dcWriteDeviceProperty(wide(path), reinterpret_cast<const uint8_t*>(buf.constData()), 3, 6, 0x1016));
        QVERIFY(!l.dcWriteDeviceProperty(wide(path), reinterpret_cast<const uint8_t*>(buf.constData()), 3, 6, 0x1234));
        // Property 9 receives 2 bytes, "NE". A length of 2049 is refused, one more than the
        // 2048-byte buffer.
        QVERIFY(l.dcWriteProperty(wide(path), reinterpret_cast<const uint8_t*>(buf.constData()), 9, 2));
        QVERIFY(!l.dcWriteProperty(wide(path), reinterpret_cast<const uint8_t*>(buf.constData()), 9, 2049));
        QByteArray frame(1024, '\x11');
        // Each call counts as one frame; two calls give frameCount 2, and the last frame is kept
        // as it was sent.
        QVERIFY(l.dcNotifyRGBDevice(wide(path), reinterpret_cast<const uint8_t*>(frame.constData()), 1024));
        QVERIFY(l.dcNotifyRGBDevice(wide(path), reinterpret_cast<const uint8_t*>(frame.constData()), 1024));

        QByteArray table;
        tableCount(l, &table);
        QCOMPARE(table.mid(2 + 57, 7), QByteArray("NEW-SN\0", 7));
        LabStore store(lab.labPath());
        store.refresh();
        const DeviceState s = store.state().devices.value(QStringLiteral("mouse"));
        QCOMPARE(s.frameCount, 2);
        QCOMPARE(s.lastFrame, frame);
        QCOMPARE(s.properties.value(9), QByteArray("NE"));
    }

    // What the library wrote is there for the next process: the lab tool here.
    void statePersistsAcrossProcesses()
    {
        LabFixture lab;
        {
            Library l;
            // The write happens through the loaded library; the separate tessavine-lab process
            // then reads it from the lab file.
            QVERIFY(writeMemory(l, LabFixture::col02Path(QStringLiteral("mouse")), 0x20, QByteArray("\xDE\xAD", 2)));
        }
        QProcess tool;
        tool.start(LabFixture::toolPath(QStringLiteral("tessavine-lab")),
            { QStringLiteral("--lab"), lab.labPath(), QStringLiteral("memory"), QStringLiteral("mouse"),
                QStringLiteral("20"), QStringLiteral("2") });
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 0);
        // Address 0x20 printed as eight hex digits, followed by the two bytes.
        QCOMPARE(tool.readAllStandardOutput().trimmed(), QByteArray("00000020  de ad"));

        // And a change by another process is seen by the loaded library.
        QVERIFY(QProcess::execute(LabFixture::toolPath(QStringLiteral("tessavine-lab")),
                    { QStringLiteral("--lab"), lab.labPath(), QStringLiteral("unplug"), QStringLiteral("mouse") })
            == 0);
        // A Library made after the tool has unplugged the mouse finds no devices.
        Library l;
        QCOMPARE(tableCount(l), 0);
    }

    // Real devices come only from hidapi; the lab's own devices stay listed and
    // nothing can be written to a real device's path.
    void realDevicesAreListedBesideTheLab()
    {
        LabFixture lab;
        lab.writeRaw(QJsonDocument(QJsonObject { { QStringLiteral("realDevices"), true },
                                       { QStringLiteral("devices"), QJsonArray { LabFixture::mouse() } } })
                         .toJson());
        Library l;
        QByteArray table;
        const int n = tableCount(l, &table);
        QVERIFY(n >= 1);
        // Entry 0 is the lab's mouse, so real devices start at index 1. Their paths carry
        // "#real&", and every write to such a path is refused.
        for (int i = 1; i < n; ++i) {
            const QString path = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(table.constData() + 2 + i * int(devtable::EntrySize) + 1085));
            QVERIFY(path.contains(QLatin1String("#real&")));
            QVERIFY(!writeMemory(l, path, 0, QByteArray(1, 'a')));
        }
    }

    void badLabListsNothing()
    {
        LabFixture lab;
        // A device with only an id fails to parse, so the whole lab is treated as holding no
        // devices at all.
        lab.writeRaw("{\"devices\": [{\"id\": \"x\"}]}");
        Library l;
        QCOMPARE(tableCount(l), 0);
        QVERIFY(bootPath(l).isEmpty());
        QVERIFY(!writeMemory(l, LabFixture::col02Path(QStringLiteral("x")), 0, QByteArray(1, 'a')));
    }

    void concurrentCallsOnOneDevice()
    {
        LabFixture lab;
        Library l;
        const QString path = LabFixture::col02Path(QStringLiteral("mouse"));
        // Each thread writes only its own 16 bytes at t * 16, so no two threads touch the same
        // bytes. Every read should return exactly what that thread wrote.
        constexpr int Threads = 6, Rounds = 60;
        std::vector<std::thread> threads;
        std::atomic<int> failures { 0 };
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                for (int r = 0; r < Rounds; ++r) {
                    // The round value is cast to char and so wraps: thread 5 in round 59 gives
                    // 359, stored as 103. Both the write and the later check go through the same
                    // cast.
                    const QByteArray data(16, char(t * Rounds + r));
                    if (!writeMemory(l, path, quint32(t * 16), data)
                        || readMemory(l, path, quint32(t * 16), 16) != data)
                        ++failures;
                    QByteArray frame(1024, char(t));
                    if (!l.dcNotifyRGBDevice(wide(path), reinterpret_cast<const uint8_t*>(frame.constData()), 1024))
                        ++failures;
                    // Listing the devices at the same time as other threads write must still find
                    // the single mouse.
                    if (tableCount(l) != 1)
                        ++failures;
                }
            });
        }
        for (std::thread& th : threads)
            th.join();
        QCOMPARE(failures.load(), 0);
        LabStore store(lab.labPath());
        QVERIFY(store.refresh());
        const DeviceState s = store.state().devices.value(QStringLiteral("mouse"));
        // 6 threads × 60 rounds = 360 frames, so every call must have been recorded.
        QCOMPARE(s.frameCount, qint64(Threads * Rounds));
        // Each slice ends with the thread's value from its last round, t * 60 + 59.
        for (int t = 0; t < Threads; ++t)
            QCOMPARE(s.memory.mid(t * 16, 16), QByteArray(16, char(t * Rounds + Rounds - 1)));
    }
};

QTEST_GUILESS_MAIN(TestUsbInterface)
#include "tst_usbinterface.moc"
