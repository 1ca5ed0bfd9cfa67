// The wanted-state file format, the store's files, and the static-lighting filter:
// pure logic and a temporary folder, no device.
#include "keeper/device_backup.h"
#include "session/device_store.h"
#include "keeper/region_words.h"
#include "session/lighting_settle.h"
#include "session/wanted_state.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a WantedState that passes every check and returns its JSON; each bad-file row changes one
// member of this object. It has one property, one five-byte memory region at 0x200, a serial, and
// a lighting frame of exactly 1024 bytes, which is the only length the parser takes (see "short
// frame").
QJsonObject saneState()
{
    WantedState state;
    state.identity = { QStringLiteral("TSV-MOUSE-M100"), QStringLiteral("M100-000001") };
    state.properties.insert(16, QByteArray::fromHex("010000000000000000000001210000"));
    state.serial = QStringLiteral("SN0042");
    state.recordMemory(0x200, QByteArray::fromHex("0401020408"));
    state.lighting = QByteArray(1024, '\x11');
    return state.toJson();
}

// A backup that fromFile accepts: 4096 memory bytes, all 0x5a, and one property.
// differencesInWords relies on every memory byte being 0x5a.
DeviceBackup saneBackup()
{
    DeviceBackup backup;
    backup.identity = { QStringLiteral("TSV-MOUSE-M100"), QStringLiteral("M100-000001") };
    backup.created = QDateTime(QDate(2026, 12, 12), QTime(21, 0), Qt::UTC);
    backup.memory = QByteArray(4096, '\x5a');
    backup.properties.insert(11, QByteArray::fromHex("010000000000000000000001210000"));
    return backup;
}

// A backup file with one member changed, signed again so that only that member is wrong.
QByteArray resigned(const QString& member, const QJsonValue& value)
{
    // The checksum member is removed before hashing. The hash is then taken over the compact JSON
    // of the rest, so fromFile's checksum test passes and only the changed member's own check can
    // fail.
    QJsonObject json = QJsonDocument::fromJson(saneBackup().toFile()).object();
    json.remove("checksum");
    json.insert(member, value);
    json.insert("checksum",
        QString::fromLatin1(
            QCryptographicHash::hash(QJsonDocument(json).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
                .toHex()));
    return QJsonDocument(json).toJson();
}

using Writes = QList<QPair<uint, QByteArray>>;
using Regions = QMap<uint, QByteArray>;

} // namespace

class TestWantedState : public QObject {
    Q_OBJECT
private slots:
    void roundTrips()
    {
        QString error;
        const auto state = WantedState::fromJson(saneState(), &error);
        QVERIFY2(state, qPrintable(error));
        // Comparing with a freshly built saneState shows that reading and writing back keeps every
        // member, with nothing added or lost.
        QCOMPARE(state->toJson(), saneState());
        // The region count is fixed for the sane state, so any change in how regions are counted
        // shows up here.
        QCOMPARE(state->regionCount(), 4);
    }

    // Each row puts value under field in the sane state. A null value removes the field instead,
    // as "no schema" does. message only has to match the start of the error, so
    // "memory[0].address" covers any wording that follows.
    void refusesBadFiles_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer schema") << "schema" << QJsonValue(2) << "schema: written by a newer version";
        QTest::newRow("no schema") << "schema" << QJsonValue() << "schema: missing";
        QTest::newRow("no model") << "model" << QJsonValue("") << "model: missing";
        QTest::newRow("property number")
            << "properties" << QJsonValue(QJsonObject { { "300", "01" } }) << "properties.300: not a property";
        QTest::newRow("property bytes")
            << "properties" << QJsonValue(QJsonObject { { "3", "zz" } }) << "properties.3: not a hexadecimal";
        QTest::newRow("huge property") << "properties"
                                       << QJsonValue(QJsonObject { { "3", keeper::hexText(QByteArray(3000, 1)) } })
                                       << "properties.3: longer than 2048";
        // 0xFFFFFFF0 is a valid hexadecimal address, so this row reaches the range check rather
        // than the parse error of "bad address".
        QTest::newRow("offset outside")
            << "memory" << QJsonValue(QJsonArray { QJsonObject { { "address", "0xFFFFFFF0" }, { "bytes", "01" } } })
            << "memory[0]: outside any device";
        QTest::newRow("bad address")
            << "memory" << QJsonValue(QJsonArray { QJsonObject { { "address", "zz" }, { "bytes", "01" } } })
            << "memory[0].address";
        // Addresses are i*2 in hexadecimal (0, 2, 4, ...), so each one-byte region leaves a
        // one-byte gap. No two regions can be joined, and the list really holds MaxMemoryRegions +
        // 1 regions.
        QJsonArray many;
        for (int i = 0; i < WantedState::MaxMemoryRegions + 1; ++i)
            many.append(QJsonObject { { "address", QString::number(i * 2, 16) }, { "bytes", "01" } });
        QTest::newRow("huge count") << "memory" << QJsonValue(many) << "memory: more regions";
        // "01,02" is far short of the 1024 bytes a lighting frame needs.
        QTest::newRow("short frame") << "lighting" << QJsonValue("01,02") << "lighting: not a 1024-byte frame";
        // Wrong types are refused, never read as empty (the next write would drop what they stand for).
        QTest::newRow("properties a text") << "properties" << QJsonValue("x") << "properties: not an object";
        QTest::newRow("properties a list") << "properties" << QJsonValue(QJsonArray {}) << "properties: not an object";
        QTest::newRow("property a number")
            << "properties" << QJsonValue(QJsonObject { { "16", 5 } }) << "properties.16: not a hexadecimal";
        QTest::newRow("memory an object") << "memory" << QJsonValue(QJsonObject {}) << "memory: not a list";
        QTest::newRow("memory region a text")
            << "memory" << QJsonValue(QJsonArray { "0x200" }) << "memory[0]: not an object";
        QTest::newRow("model a number") << "model" << QJsonValue(5) << "model: not a text";
        QTest::newRow("serial a list") << "serial" << QJsonValue(QJsonArray {}) << "serial: not a text";
        QTest::newRow("serial number a number") << "serialNumber" << QJsonValue(42) << "serialNumber: not a text";
        QTest::newRow("lighting an object") << "lighting" << QJsonValue(QJsonObject {}) << "lighting: not a text";
    }

    void refusesBadFiles()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        // Removing a field and storing a wrong value both start from the same sane object, so only
        // one thing is wrong per row.
        QJsonObject json = saneState();
        if (value.isNull())
            json.remove(field);
        else
            json.insert(field, value);
        QString error;
        // A refused file must return nothing, not a partial state, and must give an error.
        QVERIFY(!WantedState::fromJson(json, &error));
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }

    // Writes are recorded in order; regions is the merged map expected afterwards, keyed by start
    // address.
    void mergesMemory_data()
    {
        QTest::addColumn<Writes>("writes");
        QTest::addColumn<Regions>("regions");
        using W = Writes;
        using R = Regions;
        QTest::newRow("apart") << W { { 0, "ab" }, { 10, "cd" } } << R { { 0, "ab" }, { 10, "cd" } };
        // "ab" ends at 1 and "cd" starts at 2, so touching writes become one region.
        QTest::newRow("touching") << W { { 0, "ab" }, { 2, "cd" } } << R { { 0, "abcd" } };
        QTest::newRow("overwrite inside") << W { { 0, "abcd" }, { 1, "X" } } << R { { 0, "aXcd" } };
        // "ab" covers 0–1 and "ef" covers 4–5. "XYZ" at 1 overwrites byte 1 and fills 2–3,
        // reaching 4, so all three join into "aXYZef" at 0.
        QTest::newRow("bridge") << W { { 0, "ab" }, { 4, "ef" }, { 1, "XYZ" } } << R { { 0, "aXYZef" } };
        // A write that ends just before an existing region becomes that region's new start: "cd"
        // at 2 and "ef" at 4 give "cdef" at 2.
        QTest::newRow("before") << W { { 4, "ef" }, { 2, "cd" } } << R { { 2, "cdef" } };
    }

    void mergesMemory()
    {
        QFETCH(Writes, writes);
        QFETCH(Regions, regions);
        WantedState state;
        for (const auto& w : writes)
            state.recordMemory(w.first, w.second);
        // The sizes are compared first, so an extra region that was never merged fails even when
        // every expected key matches.
        QCOMPARE(state.memory.size(), regions.size());
        for (auto it = regions.begin(); it != regions.end(); ++it)
            QCOMPARE(state.memory.value(it.key()), it.value());
    }

    void storeKeepsOneFilePerDevice()
    {
        QTemporaryDir dir;
        DeviceStore store(dir.filePath("devices"));
        // The model contains "/../" and the serial a space and '@', so building the file name must
        // not leave the store's folder.
        const DeviceIdentity id { QStringLiteral("TSV/../MOUSE"), QStringLiteral("SN 1@x") };
        QVERIFY(store.update(id, [](WantedState& s) { s.properties.insert(16, "\x01\x02"); }));
        QVERIFY(store.update(id, [](WantedState& s) { s.serial = QStringLiteral("RENAMED"); }));
        // Two updates of one identity rewrite one file rather than adding a second.
        QCOMPARE(QDir(dir.filePath("devices")).entryList(QDir::Files).size(), 1);
        // Hostile names stay inside the folder.
        QVERIFY(QFileInfo(store.filePath(id)).absolutePath() == QFileInfo(dir.filePath("devices")).absoluteFilePath());
        const auto loaded = store.load(id);
        QVERIFY(loaded);
        QCOMPARE(loaded->properties.value(16), QByteArray("\x01\x02"));
        // The device now reports its written serial: its file is still found.
        QCOMPARE(store.resolve({ id.model, QStringLiteral("RENAMED") }), id);
        // An unknown serial finds no file and comes back unchanged as the identity.
        QCOMPARE(store.resolve({ id.model, QStringLiteral("OTHER") }).serial, QStringLiteral("OTHER"));
    }

    void storeRefusesCorruptFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // The first 60 bytes stop partway through the object, so the JSON cannot be parsed.
        QTest::newRow("truncated") << QJsonDocument(saneState()).toJson().left(60);
        // The explicit length of 10 keeps the embedded zero byte in the contents.
        QTest::newRow("not json") << QByteArray("\x00\xff garbage", 10);
        QTest::newRow("array") << QByteArray("[1,2]");
        QJsonObject newer = saneState();
        newer.insert("schema", 9);
        QTest::newRow("newer schema") << QJsonDocument(newer).toJson();
        QJsonObject other = saneState();
        other.insert("model", "ANOTHER");
        // The state is valid in itself, but its model differs from the identity it is stored
        // under.
        QTest::newRow("another device") << QJsonDocument(other).toJson();
        QJsonObject wrongType = saneState();
        wrongType.insert("properties", "x");
        QTest::newRow("properties of the wrong type") << QJsonDocument(wrongType).toJson();
    }

    void storeRefusesCorruptFiles()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        DeviceStore store(dir.path());
        const DeviceIdentity id { QStringLiteral("TSV-MOUSE-M100"), QStringLiteral("M100-000001") };
        // The contents are written exactly where the store will look for this identity, bypassing
        // update.
        QFile file(store.filePath(id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QString error;
        QVERIFY(!store.load(id, &error));
        // The error names the file, so a person can find it.
        QVERIFY(error.contains(store.filePath(id)));
        // Recording again keeps the refused file for a person to look at and starts afresh.
        QVERIFY(store.update(id, [](WantedState& s) { s.properties.insert(1, "\x05"); }));
        QFile bad(store.filePath(id) + ".bad");
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), contents);
        QCOMPARE(store.load(id)->properties.size(), 1);
    }

    // Two stores on one folder (as a console beside the client has) record into one device's file at once:
    // every change lands, since each read-change-write holds the folder's lock.
    void twoStoresOnOneFolderLoseNothing()
    {
        QTemporaryDir dir;
        const DeviceIdentity id { QStringLiteral("TSV-MOUSE-M100"), QStringLiteral("M100-000001") };
        // Each call makes its own DeviceStore on the shared folder. The thread records properties
        // 100–199 and this thread records 0–99, so the numbers never overlap and 200 remain only
        // if no read-change-write overwrote another.
        const auto record = [&dir, &id](int first) {
            DeviceStore store(dir.path());
            for (int property = first; property < first + 100; ++property)
                store.update(
                    id, [property](WantedState& s) { s.properties.insert(property, QByteArray(1, char(property))); });
        };
        std::unique_ptr<QThread> other(QThread::create(record, 100));
        other->start();
        record(0);
        // The thread is given up to 60 seconds, so a lock that never releases fails the test
        // instead of hanging it.
        QVERIFY(other->wait(60000));
        const auto state = DeviceStore(dir.path()).load(id);
        QVERIFY(state);
        QCOMPARE(state->properties.size(), 200);
    }

    void prunesOnlyOldDevices()
    {
        QTemporaryDir dir;
        DeviceStore store(dir.path());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // lastSeen is set inside update, so the date prune reads is the one stored in each file.
        QVERIFY(store.update({ "OLD", "1" }, [&](WantedState& s) { s.lastSeen = now.addDays(-400); }));
        QVERIFY(store.update({ "NEW", "1" }, [&](WantedState& s) { s.lastSeen = now.addDays(-3); }));
        // With a cutoff 365 days back, OLD (400 days) is older and is removed, while NEW (3 days)
        // stays. prune returns the identities it removed.
        QCOMPARE(store.prune(now.addDays(-365)), (QVector<DeviceIdentity> { { "OLD", "1" } }));
        QVERIFY(!QFile::exists(store.filePath({ "OLD", "1" })));
        QVERIFY(QFile::exists(store.filePath({ "NEW", "1" })));
    }

    void backupRoundTrips()
    {
        QString error;
        // The backup is read from the exact bytes toFile writes.
        const auto backup = DeviceBackup::fromFile(saneBackup().toFile(), &error);
        QVERIFY2(backup, qPrintable(error));
        QCOMPARE(backup->memory, saneBackup().memory);
        QCOMPARE(backup->properties, saneBackup().properties);
        QCOMPARE(backup->identity, saneBackup().identity);
    }

    void refusesBadBackups_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const QByteArray sane = saneBackup().toFile();
        // Half of the file is not valid JSON, so it fails before any checksum is looked at.
        QTest::newRow("truncated") << sane.left(sane.size() / 2) << "not a backup file";
        QTest::newRow("empty") << QByteArray() << "not a backup file";
        QByteArray changed = sane;
        // The serial text is changed without signing again, so the stored checksum no longer
        // matches.
        changed.replace("\"M100-000001\"", "\"M100-000002\"");
        QTest::newRow("changed byte") << changed << "the checksum does not match";
        // From here on every row is signed again, so each reaches the check of its own member.
        QTest::newRow("other format") << resigned("format", "something-else") << "not a backup file (format)";
        QTest::newRow("newer version") << resigned("version", 2) << "written by a newer version";
        QTest::newRow("huge memory") << resigned("memorySize", 1 << 30) << "memorySize: outside";
        // The declared memorySize of 100 disagrees with the 4096 bytes actually held.
        QTest::newRow("memory size lies") << resigned("memorySize", 100) << "memory: 4096 bytes where";
        QTest::newRow("property number")
            << resigned("properties", QJsonObject { { "999", "01" } }) << "properties.999: not a property";
        // 4000 bytes is too long for one property and is refused as not a byte list.
        QTest::newRow("huge property") << resigned("properties", QJsonObject { { "3", keeper::hexText(QByteArray(4000, 1)) } })
                                       << "properties.3: not a byte list";
        QTest::newRow("no model") << resigned("model", "") << "model: missing";
        // Wrong types are refused, never read as empty.
        QTest::newRow("property a number")
            << resigned("properties", QJsonObject { { "16", 5 } }) << "properties.16: not a byte list";
        QTest::newRow("properties a list") << resigned("properties", QJsonArray {}) << "properties: not an object";
        QTest::newRow("properties a text") << resigned("properties", "x") << "properties: not an object";
        QTest::newRow("memory a number") << resigned("memory", 5) << "memory: not a text";
        QTest::newRow("memory size a text") << resigned("memorySize", "4096") << "memorySize: not a number";
        QTest::newRow("model a list") << resigned("model", QJsonArray { "TSV-MOUSE-M100" }) << "model: not a text";
    }

    void refusesBadBackups()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!DeviceBackup::fromFile(file, &error));
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }

    void differencesInWords()
    {
        DeviceBackup backup = saneBackup();
        DeviceBackup current = backup;
        // 0x200 and 0x203 change with two unchanged bytes between them, and 0x400 changes alone.
        current.memory[0x200] = 1;
        current.memory[0x203] = 2;
        current.memory[0x400] = 3;
        // Property 11 changes to "x". Property 12 exists only in current and yields no stretch, as
        // the expected list shows.
        current.properties[11] = QByteArray("x");
        current.properties[12] = QByteArray("gained since");
        const QVector<Stretch> stretches = backupDifferences(backup, current);
        const RegionWords words = RegionWords::forModel(QStringLiteral("TSV-MOUSE-M100"));
        QStringList texts;
        for (const Stretch& s : stretches)
            texts.append(words.describe(s) + QLatin1Char(' ') + QString::fromLatin1(s.old.toHex()) + QLatin1Char('>')
                + QString::fromLatin1(s.wanted.toHex()));
        // old holds the current bytes and wanted holds the backup's. Nearby changes join into one
        // stretch that includes the unchanged bytes between them: 01 5a 5a 02 from 0x200 to 0x203.
        // The change at 0x400 stays a single byte.
        QCOMPARE(texts,
            (QStringList { "memory 0x200 to 0x203 015a5a02>5a5a5a5a", "memory byte 0x400 03>5a",
                QString::fromUtf8("button 左键 of mode 1 (property 11) 78>010000000000000000000001210000") }));
        // A property stretch with no bytes, to show the words chosen for property 44 of this
        // model.
        Stretch dpi { Stretch::Region::Property, 44, {}, {} };
        QCOMPARE(words.describe(dpi), QStringLiteral("DPI stage 2 (property 44)"));
    }

    void settlesStaticLightingOnly_data()
    {
        QTest::addColumn<QList<qint64>>("frames");
        QTest::addColumn<qint64>("checkAt");
        QTest::addColumn<bool>("recorded");
        using T = QList<qint64>;
        // A lone frame settles once 1000 ms have passed since it was offered; at 999 ms it has
        // not.
        QTest::newRow("one frame, quiet") << T { 0 } << qint64(1000) << true;
        QTest::newRow("one frame, too soon") << T { 0 } << qint64(999) << false;
        // Frames 400–500 ms apart still settle 1000 ms after the last one.
        QTest::newRow("a few picks") << T { 0, 400, 900 } << qint64(1900) << true;
        // Frames 60 ms apart never settle, even 4760 ms after the last one.
        QTest::newRow("music stream") << T { 0, 60, 120, 180, 240 } << qint64(5000) << false;
        // A frame that comes long after a quick run settles 1000 ms later.
        QTest::newRow("after the stream") << T { 0, 60, 120, 180, 4000 } << qint64(5000) << true;
    }

    void settlesStaticLightingOnly()
    {
        QFETCH(QList<qint64>, frames);
        QFETCH(qint64, checkAt);
        QFETCH(bool, recorded);
        LightingSettle settle;
        const DeviceIdentity id { "K", "1" };
        // Frame i carries the single byte i, so the settled bytes show which offer was kept.
        for (int i = 0; i < frames.size(); ++i)
            settle.offer(id, QByteArray(1, char(i)), frames.at(i));
        const auto settled = settle.takeSettled(checkAt);
        QCOMPARE(settled.size(), recorded ? 1 : 0);
        if (recorded)
            QCOMPARE(settled.first().second, QByteArray(1, char(frames.size() - 1)));
    }
};

QTEST_GUILESS_MAIN(TestWantedState)
#include "tst_wanted_state.moc"
