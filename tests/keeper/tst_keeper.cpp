// Re-apply against the lab library: at start, on arrival, after resume, never during a
// firmware update, and a device that goes away is finished at its next arrival.
#include "keeper/device_backup.h"
#include "keeper/device_diff.h"
#include "keeper/keeper.h"
#include "lab_fixture.h"
#include "lab_operations.h"
#include "lab_store.h"
#include "platform/fake/fake_device_notifier.h"
#include "platform/fake/fake_notifier.h"
#include "platform/fake/fake_sleep_monitor.h"
#include "session/device_sessions.h"

#include <QSignalSpy>
#include <QtTest>

// init() gives each test a fresh lab, a fresh temporary folder and fresh sessions, so no device or
// store state carries over from one test to the next.
class TestKeeper : public QObject {
    Q_OBJECT

    std::unique_ptr<LabFixture> m_lab;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DeviceSessions> m_sessions;
    // This points into m_sessions and is valid only while that object lives. init() resets both
    // together.
    DeviceStore* m_store = nullptr;
    FakeNotifier m_notifier;
    // The firmwareRunning callback reads this at the moment the keeper asks, so a test can flip it
    // between calls.
    bool m_firmware = false;
    const QString m_key = QStringLiteral("TSV-MOUSE-T100");
    // The model part of this identity is m_key, which is the key the keeper's events carry.
    const DeviceIdentity m_id { QStringLiteral("TSV-MOUSE-T100"), QStringLiteral("SN-mouse") };

    // A new LabStore is opened and refreshed on every call, so each result reflects the lab file
    // as it is now. A missing "mouse" gives a default DeviceState.
    DeviceState labState()
    {
        LabStore store(m_lab->labPath());
        store.refresh();
        return store.state().devices.value(QStringLiteral("mouse"));
    }
    // The lab device is changed directly, behind the keeper, to mimic a device that lost or
    // already holds a setting. Returning true lets the change be kept, and QVERIFY fails the test
    // if modify reports failure.
    void labChange(const std::function<void(const LabDevice&, DeviceState&)>& change)
    {
        LabStore store(m_lab->labPath());
        QVERIFY(store.modify([&](const Lab& lab, LabState& state) {
            change(*lab.find(QStringLiteral("mouse")), state.devices[QStringLiteral("mouse")]);
            return true;
        }));
    }
    // The lab is rewritten with the fixture mouse as its only device, with "plugged" set as asked.
    void setPlugged(bool plugged)
    {
        QJsonObject mouse = LabFixture::mouse();
        mouse.insert(QStringLiteral("plugged"), plugged);
        m_lab->write(QJsonArray { mouse });
    }
    // The tests expect the keeper to begin its start-up comparison once it is constructed, without
    // any further call.
    std::unique_ptr<Keeper> makeKeeper()
    {
        Keeper::Services services;
        services.sessions = m_sessions.get();
        services.notifier = &m_notifier;
        services.firmwareRunning = [this] { return m_firmware; };
        return std::make_unique<Keeper>(services);
    }

private slots:
    // Four items are wanted: properties 16 and 17, four bytes of memory at 0x100 and the serial.
    // Against a device that holds none of them, the keeper writes 4 stretches.
    void init()
    {
        m_lab = std::make_unique<LabFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_sessions = std::make_unique<DeviceSessions>(LabFixture::libraryPath(), m_dir->path());
        m_store = &m_sessions->store();
        m_firmware = false;
        QVERIFY(m_store->update(m_id, [](WantedState& s) {
            s.properties.insert(16, QByteArray::fromHex("01000021"));
            s.properties.insert(17, QByteArray::fromHex("0a0b"));
            s.recordMemory(0x100, QByteArray::fromHex("aabbccdd"));
            s.serial = QStringLiteral("SN0042");
        }));
    }

    // Property 17 already matches, so of the four wanted items only 16, the memory and the serial
    // are written, giving 3 writes and 3 verifications.
    void reappliesOnlyWhatDiffersAtStart()
    {
        // Property 17 already holds its value: it is not written again.
        labChange([](const LabDevice&, DeviceState& s) { s.properties.insert(17, QByteArray::fromHex("0a0b")); });
        const qint64 before = labState().writeCount;
        auto keeper = makeKeeper();
        QSignalSpy events(keeper.get(), &Keeper::hostEvent);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.first().at(0).toString(), QStringLiteral("DeviceReapplied"));
        // The event arguments are the device key and the number of stretches written.
        QCOMPARE(events.first().at(1).toList(), (QVariantList { m_key, 3 }));
        QCOMPARE(labState().writeCount - before, 3);
        QCOMPARE(labState().properties.value(16), QByteArray::fromHex("01000021"));
        QCOMPARE(labState().memory.mid(0x100, 4), QByteArray::fromHex("aabbccdd"));
        QCOMPARE(labState().serial, QStringLiteral("SN0042"));
        QCOMPARE(m_notifier.messages().size(), 1);
        QCOMPARE(m_sessions->counters().verified.load(), 3);
    }

    void reappliesAfterResumeAndNotWhenEqual()
    {
        auto keeper = makeKeeper();
        FakeSleepMonitor sleep;
        sleep.start();
        keeper->addSleepMonitor(&sleep);
        QSignalSpy events(keeper.get(), &Keeper::hostEvent);
        QTRY_COMPARE(events.size(), 1);
        // The keeper must be idle before the write count is taken as a baseline, or the start-up
        // writes would be counted.
        QTRY_VERIFY(!keeper->isBusy());
        // Nothing differs: a resume compares and writes nothing.
        const qint64 before = labState().writeCount;
        // A resume with nothing changed leaves the write count as it was and sends no second
        // event.
        sleep.resume();
        QTRY_VERIFY(!keeper->isBusy());
        QCOMPARE(labState().writeCount, before);
        QCOMPARE(events.size(), 1);
        // The device lost one property while asleep.
        labChange([](const LabDevice&, DeviceState& s) { s.properties.remove(16); });
        // After property 16 was removed in the lab, the resume writes exactly that one stretch.
        sleep.resume();
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(events.last().at(1).toList(), (QVariantList { m_key, 1 }));
    }

    void neverWritesDuringAFirmwareUpdate()
    {
        m_firmware = true;
        const qint64 before = labState().writeCount;
        auto keeper = makeKeeper();
        QSignalSpy events(keeper.get(), &Keeper::hostEvent);
        // The test waits 200 ms while the firmware flag is set and expects no write in that time.
        // Ending the update then starts the re-apply.
        QTest::qWait(200);
        QCOMPARE(labState().writeCount, before);
        m_firmware = false;
        keeper->onFirmwareUpdateEnded();
        QTRY_COMPARE(events.size(), 1);
    }

    void finishesAtTheNextArrival()
    {
        setPlugged(false);
        // The store file's bytes are kept, so the test can show that a failed re-apply leaves the
        // store unchanged.
        const QByteArray storeBefore = [&] {
            QFile f(m_store->filePath(m_id));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        auto keeper = makeKeeper();
        FakeDeviceNotifier notifier;
        notifier.start();
        keeper->addNotifier(&notifier);
        QSignalSpy events(keeper.get(), &Keeper::hostEvent);
        // The mouse is unplugged at start, so there is nothing to re-apply and no event comes.
        QTest::qWait(200);
        QCOMPARE(events.size(), 0);
        // A device that is listed but goes away between the comparison and the writes.
        QString problem;
        // The device is listed when refreshPresent runs and then unplugged before reapply. The
        // result is -1 with a problem text.
        setPlugged(true);
        keeper->refreshPresent();
        setPlugged(false);
        QCOMPARE(keeper->reapply(m_key, &problem), -1);
        QVERIFY(!problem.isEmpty());
        QFile f(m_store->filePath(m_id));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), storeBefore);
        // The lab must show the device plugged before the notifier reports the arrival, or the
        // arrival could find nothing to write.
        setPlugged(true);
        notifier.plug();
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(labState().serial, QStringLiteral("SN0042"));
    }

    // A device that resets itself leaves and comes back within one burst of notifications: the listing at the
    // scan shows it present as before, and yet it lost its settings. The removal in the burst counts.
    void aQuickReplugIsAnArrival()
    {
        auto keeper = makeKeeper();
        FakeDeviceNotifier notifier;
        notifier.start();
        keeper->addNotifier(&notifier);
        QSignalSpy events(keeper.get(), &Keeper::hostEvent);
        QTRY_COMPARE(events.size(), 1);
        QTRY_VERIFY(!keeper->isBusy());
        labChange([](const LabDevice&, DeviceState& s) { s.properties.remove(16); });
        // The unplug and plug come one after the other, so both land in the same burst of
        // notifications.
        notifier.unplug();
        notifier.plug();
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(events.last().at(0).toString(), QStringLiteral("DeviceReapplied"));
        QCOMPARE(events.last().at(1).toList(), (QVariantList { m_key, 1 }));
        QCOMPARE(labState().properties.value(16), QByteArray::fromHex("01000021"));
    }

    // A pending restore that can never apply here (another model's backup) is dropped with a warning, and the
    // wanted state is written back as if there had been none.
    void aPendingRestoreThatCannotApplyIsDropped()
    {
        // The pending backup is of another model. Dropping it leaves all four wanted items to
        // write, hence the count of 4, and the pending restore is cleared.
        DeviceBackup other;
        other.identity = { QStringLiteral("TSV-KEYBOARD-K200"), QStringLiteral("SN-other") };
        other.created = QDateTime::currentDateTimeUtc();
        other.memory = QByteArray(4096, '\x01');
        QVERIFY(m_store->savePendingRestore(m_id, other.toFile()));
        auto keeper = makeKeeper();
        QSignalSpy events(keeper.get(), &Keeper::hostEvent);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.first().at(1).toList(), (QVariantList { m_key, 4 }));
        QCOMPARE(labState().properties.value(16), QByteArray::fromHex("01000021"));
        QVERIFY(m_store->pendingRestore(m_id).isEmpty());
    }

    // The fixture's 4096 bytes end at 0x1000, so memory wanted at 0x2000 lies outside. The reapply
    // is refused before any write, and the problem names the address.
    void refusesAStoreThatLeavesTheDevice()
    {
        // The fixture's mouse has 4096 bytes of memory.
        QVERIFY(m_store->update(m_id, [](WantedState& s) { s.recordMemory(0x2000, QByteArray(4, 1)); }));
        const qint64 before = labState().writeCount;
        auto keeper = makeKeeper();
        keeper->refreshPresent();
        QString problem;
        QCOMPARE(keeper->reapply(m_key, &problem), -1);
        QVERIFY2(problem.contains(QLatin1String("memory 0x2000")), qPrintable(problem));
        QCOMPARE(labState().writeCount, before);
    }

    // Each expected run is written "start+length". In "near" the bytes at 0 and 6 differ and the
    // five equal bytes between them are joined, giving 0+7. In "apart" the bytes at 0 and 19
    // differ and stay two runs.
    void diffJoinsNearbyBytes_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QString>("runs");
        QTest::newRow("equal") << QByteArray("abcdef") << QByteArray("abcdef") << "";
        QTest::newRow("one") << QByteArray("abcdef") << QByteArray("abXdef") << "2+1";
        QTest::newRow("near") << QByteArray("abcdefgh") << QByteArray("Xbcdefgh").replace(6, 1, "Y") << "0+7";
        QTest::newRow("apart") << QByteArray(20, 'a') << QByteArray(20, 'a').replace(0, 1, "X").replace(19, 1, "Y")
                               << "0+1 19+1";
    }

    void diffJoinsNearbyBytes()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QString, runs);
        QStringList text;
        for (const auto& run : differingRuns(a, b))
            text.append(QStringLiteral("%1+%2").arg(run.first).arg(run.second));
        QCOMPARE(text.join(' '), runs);
    }
};

QTEST_GUILESS_MAIN(TestKeeper)
#include "tst_keeper.moc"
