// Writes through the verifying, recording operations against the lab library:
// what is read back, retried, refused and recorded.
#include "devices/device_functions.h"
#include "session/device_reader.h"
#include "session/device_store.h"
#include "session/verified_operations.h"
#include "lab_fixture.h"
#include "lab_store.h"

#include <QtTest>

namespace {

// A reader that always sees something else: every write fails verification.
class WrongReader : public DeviceReader {
public:
    // Returning a value instead of nullopt counts as a real mismatch, so each write is sent again
    // and then fails.
    std::optional<QByteArray> readProperty(const QString&, int) override { return QByteArray("?"); }
    std::optional<QByteArray> readMemory(const QString&, quint32, int) override { return QByteArray("?"); }
    std::optional<QString> readSerial(const QString&) override { return QStringLiteral("?"); }
};

// A reader over a library that implements no reads: nothing for memory, an empty property (what
// such a library's read answers), the serial of the device listing.
class BlindReader : public DeviceReader {
public:
    // An empty property and nullopt elsewhere make the operations count writes as unverified
    // rather than failed, and they are not resent.
    std::optional<QByteArray> readProperty(const QString&, int) override { return QByteArray(); }
    std::optional<QByteArray> readMemory(const QString&, quint32, int) override { return std::nullopt; }
    std::optional<QString> readSerial(const QString&) override { return std::nullopt; }
};

} // namespace

// Each test starts from init, which replaces the lab, library, reader, store and operations, so no
// lab state or record carries over between tests.
class TestVerifiedOperations : public QObject {
    Q_OBJECT

    std::unique_ptr<LabFixture> m_lab;
    // Filled from ListDevices in init; the functions, the reader and the operations all share this
    // one map.
    DeviceMap m_map;
    std::unique_ptr<DeviceFunctions> m_functions;
    std::unique_ptr<LibraryDeviceReader> m_reader;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DeviceStore> m_store;
    // A member that outlives each test, so init sets all four counters back to zero.
    WriteCounters m_counters;
    std::unique_ptr<VerifiedOperations> m_ops;
    const QString m_key = QStringLiteral("TSV-MOUSE-T100");
    const DeviceIdentity m_id { QStringLiteral("TSV-MOUSE-T100"), QStringLiteral("SN-mouse") };

    // A QVERIFY failing here returns only from this helper, not from the calling test.
    void labChange(const std::function<void(DeviceState&)>& change)
    {
        LabStore store(m_lab->labPath());
        QVERIFY(store.modify([&](const Lab&, LabState& state) {
            change(state.devices[QStringLiteral("mouse")]);
            return true;
        }));
    }
    // Refreshing first makes the returned state include what the lab library wrote since the store
    // was opened.
    DeviceState labState()
    {
        LabStore store(m_lab->labPath());
        store.refresh();
        return store.state().devices.value(QStringLiteral("mouse"));
    }

private slots:
    void init()
    {
        m_lab = std::make_unique<LabFixture>();
        m_functions = std::make_unique<DeviceFunctions>(LabFixture::libraryPath(), &m_map);
        // The map must hold the devices before the reader and operations are built on it.
        m_map.replace(m_functions->ListDevices());
        QVERIFY(m_map.contains(m_key));
        m_reader = std::make_unique<LibraryDeviceReader>(*m_functions, &m_map);
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<DeviceStore>(m_dir->path());
        m_counters.verified = m_counters.retried = m_counters.failed = m_counters.unverified = 0;
        m_ops = std::make_unique<VerifiedOperations>(*m_functions, *m_reader, m_map, m_store.get(), m_counters);
    }

    void recordsVerifiedWrites()
    {
        QVERIFY(m_ops->WriteProperty(m_key, "16", "01,0,0,21", "4"));
        QVERIFY(m_ops->WriteRegion(m_key, "0x200", "3", "0A,FF,7"));
        QVERIFY(m_ops->ClearRegion(m_key, "0x203", "2"));
        QVERIFY(m_ops->WriteDeviceProperty(m_key, "3", "SN0042", "14"));
        QCOMPARE(m_counters.verified.load(), 4);
        QCOMPARE(m_counters.retried.load() + m_counters.failed.load(), 0);
        const auto state = m_store->load(m_id);
        QVERIFY(state);
        // Each comma item is a hex byte: "01,0,0,21" with length 4 is stored as 01 00 00 21.
        QCOMPARE(state->properties.value(16), QByteArray::fromHex("01000021"));
        // Five bytes, not three: the two bytes cleared at 0x203 join the stretch written at 0x200,
        // giving 0A FF 07 00 00.
        QCOMPARE(state->memory.value(0x200), QByteArray::fromHex("0aff070000"));
        QCOMPARE(state->serial.value_or(QString()), QStringLiteral("SN0042"));
        QVERIFY(state->lastSeen.isValid());
    }

    void retriesACorruptedWrite()
    {
        // Only the first write is corrupted, so the read-back mismatches once, one retry succeeds,
        // and the lab counts two writes.
        labChange([](DeviceState& s) { s.corruptNextWrite = true; });
        QVERIFY(m_ops->WriteProperty(m_key, "16", "01,02,03,04", "4"));
        QCOMPARE(m_counters.retried.load(), 1);
        QCOMPARE(labState().properties.value(16), QByteArray::fromHex("01020304"));
        QCOMPARE(labState().writeCount, 2);
    }

    void failsAfterOneRetryAndRecordsNothing()
    {
        WrongReader wrong;
        VerifiedOperations ops(*m_functions, wrong, m_map, m_store.get(), m_counters);
        QVERIFY(!ops.WriteProperty(m_key, "16", "01,02", "2"));
        QVERIFY(!ops.WriteDeviceProperty(m_key, "3", "SN9", "14"));
        QCOMPARE(m_counters.failed.load(), 2);
        // Two operations, each sent once and retried once, make four writes.
        QCOMPARE(labState().writeCount, 4);
        QVERIFY(!QFile::exists(m_store->filePath(m_id)));
    }

    // What the library cannot read back is neither a failure nor a reason to write twice.
    void writesThatCannotBeReadBackStand()
    {
        BlindReader blind;
        VerifiedOperations ops(*m_functions, blind, m_map, m_store.get(), m_counters);
        QVERIFY(ops.WriteProperty(m_key, "16", "01,02", "2"));
        QVERIFY(ops.WriteRegion(m_key, "0x200", "2", "0A,0B"));
        QVERIFY(ops.WriteDeviceProperty(m_key, "3", "SN7", "14"));
        QCOMPARE(m_counters.unverified.load(), 3);
        QCOMPARE(m_counters.failed.load() + m_counters.retried.load() + m_counters.verified.load(), 0);
        QCOMPARE(labState().writeCount, 3); // each sent once
        const auto state = m_store->load(m_id);
        QCOMPARE(state->properties.value(16), QByteArray::fromHex("0102"));
        QCOMPARE(state->memory.value(0x200), QByteArray::fromHex("0a0b"));
        // A refused write still fails.
        QVERIFY(!ops.WriteProperty(QStringLiteral("NO-SUCH"), "16", "01,02", "2"));
    }

    // A write the device took but the store cannot keep would not come back after a replug: not acknowledged.
    void writeThatCannotBeRecordedFails()
    {
        // A plain file where the store expects a folder keeps the store from creating its files
        // below it, while the device still takes the write.
        QFile blocker(m_dir->filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DeviceStore store(blocker.fileName() + QStringLiteral("/devices"));
        VerifiedOperations ops(*m_functions, *m_reader, m_map, &store, m_counters);
        QVERIFY(!ops.WriteProperty(m_key, "16", "01,02", "2"));
        QCOMPARE(m_counters.failed.load(), 1);
    }

    void refusedWritesAreNotRetried()
    {
        // A length of 3 does not match the two bytes given, and an unknown device is refused too;
        // neither reaches the lab, so it counts zero writes.
        QVERIFY(!m_ops->WriteProperty(m_key, "16", "01,02", "3"));
        QVERIFY(!m_ops->WriteProperty(QStringLiteral("NO-SUCH"), "16", "01,02", "2"));
        QCOMPARE(labState().writeCount, 0);
        QVERIFY(!QFile::exists(m_store->filePath(m_id)));
    }

    void resetDropsWhatTheDeviceNoLongerHolds()
    {
        QVERIFY(m_ops->WriteProperty(m_key, "16", "01,02", "2"));
        QVERIFY(m_ops->WriteRegion(m_key, "0x0", "2", "AA,BB"));
        QVERIFY(m_ops->WriteRegion(m_key, "0x800", "2", "CC,DD"));
        // The lab's button reset restores memory 0-511 only.
        QVERIFY(m_ops->ResetButtonData(m_key));
        auto state = m_store->load(m_id);
        QCOMPARE(state->properties.size(), 1);
        QCOMPARE(state->memory.keys(), QList<quint32> { 0x800 });
        QVERIFY(m_ops->ResetDevice(m_key));
        state = m_store->load(m_id);
        QVERIFY(state->isEmpty());
    }

    // Colours the user set are kept at once, whatever previews came before them, and no preview still
    // settling replaces them afterwards.
    void keepsLightingSetByTheUserAtOnce()
    {
        // Only byte 8 differs between the frames: 0x11 in the previews and 0x22 in the colour the
        // user set.
        QByteArray preview(1024, '\0'), set(1024, '\0');
        preview[8] = char(0x11);
        set[8] = char(0x22);
        for (int i = 0; i < LightingSettle::StreamFrames + 1; ++i)
            QVERIFY(m_ops->NotifyRgb(m_key, preview));
        QVERIFY(m_ops->NotifyRgbSetting(m_key, set));
        // QTRY_COMPARE polls, because the record may be written after NotifyRgbSetting returns.
        QTRY_COMPARE(m_store->load(m_id)->lighting, set);
        m_ops->flushLighting();
        QCOMPARE(m_store->load(m_id)->lighting, set);
        QVERIFY(!m_ops->hasPendingLighting());
    }

    void recordsSettledStaticLighting()
    {
        QByteArray frame(1024, '\0');
        frame[8] = char(0xFF);
        QVERIFY(m_ops->NotifyRgb(m_key, frame));
        // A single frame is not recorded yet; it is recorded only once flushLighting settles it.
        QVERIFY(!m_store->load(m_id)->lighting.size());
        m_ops->flushLighting();
        QCOMPARE(m_store->load(m_id)->lighting, frame);
    }
};

QTEST_GUILESS_MAIN(TestVerifiedOperations)
#include "tst_verified_operations.moc"
