// The "GetDevicesList" reply written straight from the device texts, checked
// against the same devices written through QJsonDocument.
#include "device_table_layout.h"
#include "devices/device_list_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Registering DeviceMapData as a metatype lets it be a QTest data column, which both
// addColumn<DeviceMapData> and QFETCH need.
Q_DECLARE_METATYPE(DeviceMapData)

namespace {

// The reply as QJsonDocument writes it for the same device objects.
QString throughJsonDocument(const DeviceMapData& devices)
{
    QJsonArray list;
    // The array follows DeviceMapData's own iteration order, so the reply under test must list
    // devices in that same order to compare equal.
    for (const DeviceInfo& device : devices)
        list.append(device.toJson());
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Builds a QString from raw UTF-16 code units, one QChar each, so that lone surrogates,
// noncharacters and controls can be made exactly. For example, units({ 'a', 0xD83D }) is 'a'
// followed by an unpaired high surrogate.
QString units(std::initializer_list<ushort> list)
{
    QString text;
    for (ushort u : list)
        text += QChar(u);
    return text;
}

// Texts that a device library may hand over, each one escaped differently.
QStringList oddTexts()
{
    // A run of 40 plain characters, so that the specials below sit at chosen positions inside a
    // longer text.
    const QString longPlain = QString(40, QLatin1Char('x'));
    // The texts cover the empty text, quotes, backslashes, C0 controls and DEL, non-ASCII letters,
    // a surrogate pair, lone surrogates before and after other text, the byte-order mark and
    // noncharacters, and an embedded NUL. In the long texts, left(7) + '"' puts the quote at index
    // 7 and left(16) + 0xD800 puts the lone surrogate at index 16.
    return { QString(), QStringLiteral("plain"), QStringLiteral("say \"hi\""), QStringLiteral("\\\\?\\hid#a\\b"),
        units({ 0x01, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1B, 0x1F, 0x20, 0x7F }), QString::fromUtf8("Maus Größe 鼠标"),
        QString::fromUtf8("\xF0\x9F\x98\x80 pair"), units({ 'a', 0xD83D }), units({ 0xD83D, 'a' }),
        units({ 0xDE00, 'b' }), units({ 0xDE00, 0xD83D }), units({ 0xFEFF, 0xFFFE, 0xFFFF, 0xFDD0, 0xFFFD }),
        QString(QChar(0)) + "nul",
        // Specials on both sides of each eight-character step.
        longPlain.left(7) + '"' + longPlain, longPlain.left(8) + '\\' + longPlain, longPlain.left(15) + QChar(0x1F),
        longPlain.left(16) + QChar(0xD800) + longPlain, longPlain + QChar(0xD83D) + QChar(0xDE00) + longPlain,
        longPlain };
}

// Every field is derived from the one text, so each odd text is escaped in several members at
// once. When a path is given it replaces the "path " + text default. The left(2) and left(3) cuts
// can end inside a surrogate pair.
DeviceInfo collection02(const QString& text, const QString& path = QString())
{
    return DeviceInfo(DeviceInfo::Kind::Collection02, path.isEmpty() ? QStringLiteral("path ") + text : path, text,
        QStringLiteral("version ") + text, text.left(2), text.left(3));
}

// Goes through DeviceMapData::insert, so the result is ordered by the map and not by the
// arguments. The golden test lists the third-kind device first, although it is passed second.
DeviceMapData listOf(std::initializer_list<DeviceInfo> devices)
{
    DeviceMapData list;
    for (const DeviceInfo& device : devices)
        list.insert(device);
    return list;
}

// Only the key text is filled in. The golden test shows that such a device writes nothing but a
// Version member.
DeviceInfo thirdKind(const QString& key)
{
    return DeviceInfo(DeviceInfo::Kind::ThirdKind, {}, {}, key, {}, {});
}

} // namespace

class TestDeviceListReply : public QObject {
    Q_OBJECT

private slots:
    // Each odd text is given as one device of each of the three kinds on its own. The same devices
    // are then also given together in one map.
    void matchesJsonDocument_data()
    {
        QTest::addColumn<DeviceMapData>("devices");
        // An empty map must give exactly what QJsonDocument writes for an empty array.
        QTest::newRow("none") << DeviceMapData {};
        const QStringList texts = oddTexts();
        DeviceMapData all;
        for (int i = 0; i < texts.size(); ++i) {
            const DeviceInfo device = collection02(texts[i]);
            QTest::addRow("col02 text %d", i) << listOf({ device });
            all.insert(device);

            // The path ends in the 0103F6 marker after the odd text, and the version is the marker
            // itself.
            const DeviceInfo boot(
                DeviceInfo::Kind::BootLoader, texts[i] + QStringLiteral("#0103F6"), {}, u"0103F6", {}, {});
            QTest::addRow("boot loader text %d", i) << listOf({ boot });
            all.insert(boot);

            const DeviceInfo third = thirdKind(texts[i]);
            QTest::addRow("third kind text %d", i) << listOf({ third });
            all.insert(third);
        }
        // Holds every device from the loop, so escaping is also checked when many devices are
        // joined in one array.
        QTest::newRow("every text, every kind") << all;
    }

    void matchesJsonDocument()
    {
        QFETCH(DeviceMapData, devices);
        // An exact string comparison, so member order, separators and the spelling of every escape
        // must match QJsonDocument's compact output.
        QCOMPARE(deviceListReply(devices), throughJsonDocument(devices));
    }

    void golden()
    {
        // In the runtime path each backslash must come out doubled and the quote must come out as
        // \", as the expected text spells out.
        const DeviceInfo mouse = collection02(QStringLiteral("M"), QStringLiteral("\\\\?\\hid#col02\"x"));
        // Members appear in sorted key order (DevicePath, KRVersion, LastVersionNum, Sn, Version),
        // the order QJsonObject keeps.
        QCOMPARE(deviceListReply(listOf({ mouse, thirdKind(QStringLiteral("258A0049")) })),
            QStringLiteral("[{\"Version\":\"258A0049\"},{\"DevicePath\":\"\\\\\\\\?\\\\hid#col02\\\"x\",\"KRVersion\":"
                           "\"M\",\"LastVersionNum\":\"M\",\"Sn\":\"M\",\"Version\":\"version M\"}]"));
        QCOMPARE(deviceListReply(listOf({ collection02(units({ 0x1F, 0xD800 })) })),
            QStringLiteral(
                "[{\"DevicePath\":\"path \\u001f\\ud800\",\"KRVersion\":\"\\u001f\\ud800\",\"LastVersionNum\""
                ":\"\\u001f\\ud800\",\"Sn\":\"\\u001f\\ud800\",\"Version\":\"version \\u001f\\ud800\"}]"));
    }

    // Paths come from the table's UTF-16 units, identity texts from its bytes:
    // odd units and bytes list and reply as QString::fromUtf16/fromUtf8 read them.
    void oddTableTexts_data()
    {
        QTest::addColumn<QString>("path"); // holds "col02"
        QTest::addColumn<QByteArray>("identity");
        // A realistic HID path whose identity is longer than the 14 bytes that become the version.
        QTest::newRow("plain") << QStringLiteral("\\\\?\\hid#vid_258a&pid_0033&mi_01&col02#7&a#{g}")
                               << QByteArray("TSV-MOUSE-T100V11");
        QTest::newRow("byte-order mark") << units({ 0xFEFF, 'c', 'o', 'l', '0', '2' }) << QByteArray("A");
        // The units are "col02" with each unit's two bytes swapped, after a 0xFFFE mark.
        QTest::newRow("swapped byte-order mark")
            << units({ 0xFFFE, 0x6300, 0x6F00, 0x6C00, 0x3000, 0x3200 }) << QByteArray("B");
        QTest::newRow("mark later") << units({ 'c', 'o', 'l', '0', '2', 0xFEFF }) << QByteArray("C");
        QTest::newRow("lone surrogates") << units({ 0xDC00, 'c', 'o', 'l', '0', '2', 0xD800 }) << QByteArray("D");
        // The identity bytes hold a control, a quote and a backslash, which must come out escaped
        // in the reply.
        QTest::newRow("controls and quotes")
            << units({ 'c', 'o', 'l', '0', '2', 1, '"', '\\', 0x7F }) << QByteArray("E\x01\"\\");
        // left(14) ends on the lone lead byte 0xC3: 9 bytes of "TSV-MAUS-", then two complete
        // 2-byte characters, then 0xC3. The version is therefore cut inside a character, while
        // left(3) gives "TSV".
        QTest::newRow("cut in a character") << QStringLiteral("col02") << QByteArray("TSV-MAUS-\xC3\xA4\xC3\xA4\xC3");
        // Bytes that are never valid in UTF-8, read as fromUtf8 reads them.
        QTest::newRow("invalid bytes") << QStringLiteral("col02") << QByteArray("\xFF\xFE\x80zz");
        // "col0" is followed by 'c', not '2', so the search must restart and still find "col02"
        // later in the text.
        QTest::newRow("marker after a false start") << QStringLiteral("ccol0col02") << QByteArray("F");
    }

    void markers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reply");
        // The first '0' starts a false match, and the marker begins at the second '0'.
        QTest::newRow("boot loader after a false start")
            << QStringLiteral("x00103F6") << QStringLiteral("[{\"DevicePath\":\"x00103F6\",\"Version\":\"0103F6\"}]");
        // The path starts like "col02" but turns into the boot-loader marker, which is then
        // recognised at the end.
        QTest::newRow("boot loader at the end")
            << QStringLiteral("col0103F6") << QStringLiteral("[{\"DevicePath\":\"col0103F6\",\"Version\":\"0103F6\"}]");
        // Markers cut short by one character, and a marker in upper case, give no device. The
        // match is case-sensitive.
        QTest::newRow("cut boot loader marker") << QStringLiteral("x0103F") << QStringLiteral("[]");
        QTest::newRow("cut col02 marker") << QStringLiteral("xcol0") << QStringLiteral("[]");
        QTest::newRow("upper-case COL02") << QStringLiteral("COL02") << QStringLiteral("[]");
    }

    void markers()
    {
        QFETCH(QString, path);
        QFETCH(QString, reply);
        // A zeroed table whose first byte sets the entry count's low byte to 1, so only the first
        // entry is read.
        QByteArray table(int(devtable::TableSize), '\0');
        table[0] = 1;
        for (int c = 0; c < path.size(); ++c)
            table[int(devtable::EntriesOffset + devtable::PathOffset) + 2 * c] = char(path.at(c).unicode());
        QCOMPARE(deviceListReply(devicesFromTable(table)), reply);
    }

    void oddTableTexts()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, identity);
        QByteArray table(int(devtable::TableSize), '\0');
        table[0] = 1;
        const int base = int(devtable::EntriesOffset);
        // The identity bytes go into the first entry at their offset. The rest of the field stays
        // zero.
        table.replace(base + int(devtable::IdentityOffset), identity.size(), identity);
        QVector<ushort> pathUnits;
        for (int c = 0; c < path.size(); ++c) {
            const ushort u = path.at(c).unicode();
            pathUnits.append(u);
            // Each path unit is stored little-endian: low byte first, then high byte.
            table[base + int(devtable::PathOffset) + 2 * c] = char(u & 0xFF);
            table[base + int(devtable::PathOffset) + 2 * c + 1] = char(u >> 8);
        }
        const DeviceMapData devices = devicesFromTable(table);
        QCOMPARE(devices.size(), 1);
        const DeviceInfo& device = *devices.begin();
        // The path must read back exactly as fromUtf16 reads the stored units, odd units included.
        QCOMPARE(device.devicePath().toString(), QString::fromUtf16(pathUnits.constData(), pathUnits.size()));
        // The version is the first 14 identity bytes decoded as UTF-8. For example,
        // "TSV-MOUSE-T100V11" gives "TSV-MOUSE-T100".
        QCOMPARE(device.version().toString(), QString::fromUtf8(identity.left(14)));
        QCOMPARE(device.krVersion().toString(), QString::fromUtf8(identity.left(3)));
        // Whatever odd text was read must still be written exactly as QJsonDocument writes it.
        QCOMPARE(deviceListReply(devices), throughJsonDocument(devices));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDeviceListReply)
#include "tst_device_list_reply.moc"
