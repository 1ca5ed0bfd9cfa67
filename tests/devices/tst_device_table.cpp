// Discovery: device tables built in memory, and the device map they give.
#include "device_table_layout.h"
#include "devices/device_table.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// The identity and serial defaults let most rows give only a path.
struct Entry {
    QString path;
    QByteArray identity = "TSV-MOUSE-T100V11";
    QByteArray serial = "SN1";
};

// The count is written as a little-endian 16-bit value in bytes 0 and 1. It may differ from the
// number of entries written, so rows can claim more entries than exist. Entry i starts at
// EntriesOffset + i * EntrySize, with its path stored as little-endian UTF-16.
QByteArray table(const QVector<Entry>& entries, int count = -1)
{
    QByteArray t(int(devtable::TableSize), '\0');
    const int n = count < 0 ? entries.size() : count;
    t[0] = char(n & 0xFF);
    t[1] = char(n >> 8);
    for (int i = 0; i < entries.size(); ++i) {
        const int base = int(devtable::EntriesOffset) + i * int(devtable::EntrySize);
        t.replace(base + int(devtable::IdentityOffset), entries[i].identity.size(), entries[i].identity);
        t.replace(base + int(devtable::SerialOffset), entries[i].serial.size(), entries[i].serial);
        for (int c = 0; c < entries[i].path.size(); ++c) {
            const ushort u = entries[i].path.at(c).unicode();
            t[base + int(devtable::PathOffset) + 2 * c] = char(u & 0xFF);
            t[base + int(devtable::PathOffset) + 2 * c + 1] = char(u >> 8);
        }
    }
    return t;
}

// A HID path with interface mi_01 and the col02 marker. The id keeps paths distinct, and ids can
// swap in another vendor and product.
QString col02(const QString& id, const QString& ids = QStringLiteral("vid_258a&pid_0033"))
{
    return QStringLiteral("\\\\?\\hid#") + ids + QStringLiteral("&mi_01&col02#7&") + id + QStringLiteral("#{guid}");
}

// Gives one "key=compact JSON" part per map entry, in the map's iteration order, joined by ';'.
QString compact(const DeviceMapData& map)
{
    QStringList parts;
    for (auto it = map.begin(); it != map.end(); ++it)
        parts << it.key() + QLatin1Char('=')
                + QString::fromUtf8(QJsonDocument(it.value()).toJson(QJsonDocument::Compact));
    return parts.join(QLatin1Char(';'));
}

} // namespace

class TestDeviceTable : public QObject {
    Q_OBJECT

private slots:
    void listsDevices_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("keys");
        const Entry mouse { col02(QStringLiteral("a")) };
        const Entry other { col02(QStringLiteral("b")), "TSV-KEYBD-K200V10", "SN2" };
        const Entry marker { QStringLiteral("\\\\?\\hid#vid_258a&pid_0001#0103F6&x") };

        QTest::newRow("empty") << table({}) << QStringList {};
        // Keys are the first 14 identity bytes, listed in key order, so the keyboard comes before
        // the mouse.
        QTest::newRow("two col02") << table({ mouse, other }) << QStringList({ "TSV-KEYBD-K200", "TSV-MOUSE-T100" });
        // The boot-loader entry is keyed by its full path, and the entry after it is not listed at
        // all.
        QTest::newRow("0103F6 ends the listing")
            << table({ mouse, marker, other }) << QStringList { QStringLiteral("TSV-MOUSE-T100"), marker.path };
        // A path holding both markers is taken as a boot loader.
        QTest::newRow("0103F6 wins over col02")
            << table({ Entry { QStringLiteral("x#0103F6&col02#y") } }) << QStringList({ "x#0103F6&col02#y" });
        // Both entries share the identity prefix "TSV-MOUSE-T100", so they fall onto one key.
        QTest::newRow("same identity: one entry")
            << table({ mouse, Entry { col02(QStringLiteral("c")) } }) << QStringList({ "TSV-MOUSE-T100" });
        // Product 0012 is listed only when its path has the col02 marker.
        QTest::newRow("excluded product without col02")
            << table({ Entry { QStringLiteral("\\\\?\\hid#vid_258a&pid_0012&mi_00&col01#x") } }) << QStringList {};
        QTest::newRow("excluded product with col02")
            << table({ Entry { col02(QStringLiteral("a"), QStringLiteral("vid_258a&pid_0012")) } })
            << QStringList({ "TSV-MOUSE-T100" });
        // An upper-cased path does not match the lower-case markers.
        QTest::newRow("upper case path") << table({ Entry { col02(QStringLiteral("a")).toUpper() } }) << QStringList {};
        // The key is the upper-case vendor and product hex from the first vid_/pid_ pair: vid_1111
        // and pid_2222 give "11112222".
        QTest::newRow("third kind, one greedy match")
            << table({ Entry { QStringLiteral("vid_1111&pid_2222&col01#vid_04d9&pid_b0d2&mi_00&col03") } })
            << QStringList({ "11112222" });
        // "col" without a number after it does not make a third-kind device.
        QTest::newRow("third kind without collection")
            << table({ Entry { QStringLiteral("vid_04d9&pid_b0d2&mi_00&col") } }) << QStringList {};
        QTest::newRow("no vendor and product") << table({ Entry { QStringLiteral("plain") } }) << QStringList {};

        // Using i + 10 keeps every number two digits wide, so the 14-byte keys such as
        // "ID-10-PADDING-" and "ID-29-PADDING-" are all distinct.
        QVector<Entry> many;
        for (int i = 0; i < 20; ++i)
            many.append(
                Entry { col02(QString::number(i)), QByteArray("ID-") + QByteArray::number(i + 10) + "-PADDING-V11" });
        // The table claims 500 entries, but only 20 are read. The test checks just that size,
        // through the data tag below.
        QTest::newRow("count above 20 reads 20") << table(many, 500) << QStringList {};
        // Claimed entries past the one written are all zero, and they add no device.
        QTest::newRow("count larger than entries given") << table({ mouse }, 3) << QStringList({ "TSV-MOUSE-T100" });
    }

    void listsDevices()
    {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, keys);
        const DeviceMapData devices = devicesFromTable(table);
        // This row is checked by its size only, since its 20 keys are not listed in the data.
        if (QByteArray(QTest::currentDataTag()) == "count above 20 reads 20")
            QCOMPARE(devices.size(), 20);
        else
            QCOMPARE(devices.keys(), keys);
    }

    void buildsDeviceObjects()
    {
        const QString path = col02(QStringLiteral("a"));
        const QString third = QStringLiteral("\\\\?\\hid#vid_258a&pid_0049&mi_02&col03#x");
        const QString marker = QStringLiteral("p#0103F6");
        // KRVersion is the first three identity bytes and Version the first fourteen.
        // LastVersionNum "11" comes from the identity's end, and Sn is the serial. The path's
        // backslashes appear doubled in the JSON.
        QCOMPARE(compact(devicesFromTable(table({ Entry { path }, Entry { third } }))),
            QStringLiteral("258A0049={\"Version\":\"258A0049\"};TSV-MOUSE-T100={\"DevicePath\":\"")
                + QString(path).replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
                + QStringLiteral("\",\"KRVersion\":\"TSV\",\"LastVersionNum\":\"11\",\"Sn\":\"SN1\",\"Version\":\"TSV-"
                                 "MOUSE-T100\"}"));
        // A boot-loader device's object has only DevicePath and Version, with the marker "0103F6"
        // as the version.
        QCOMPARE(compact(devicesFromTable(table({ Entry { marker } }))),
            QStringLiteral("p#0103F6={\"DevicePath\":\"p#0103F6\",\"Version\":\"0103F6\"}"));
    }

    void shortTablesAreReadSafely()
    {
        // An empty byte array gives no devices.
        QCOMPARE(devicesFromTable(QByteArray()).size(), 0);
        QByteArray t = table({ Entry { col02(QStringLiteral("a")) } }, 20);
        // The table claims 20 entries but is cut right after the first one, and that first entry
        // is still read.
        QCOMPARE(devicesFromTable(t.left(int(devtable::EntriesOffset + devtable::EntrySize))).size(), 1);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDeviceTable)
#include "tst_device_table.moc"
