/*
 * Checks the theme pack reader against packs built byte by byte and against the writer's output.
 * rawPack writes the header unencoded, then shifts the entry table and the data area together, so
 * each test can set the stored bytes exactly and compare what loadFromBytes, lookup, contains,
 * keys and entries report. Data offsets are absolute positions in the file, which is why dataStart
 * adds the header to the table size. Each data-driven slot pairs a _data function with its test,
 * and RawEntry is registered as a metatype so it can be a test column.
 */
#include "browser/themepack/theme_pack.h"
#include "browser/themepack/theme_pack_writer.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

// One entry of a hand-made pack: name bytes as stored in the 150-byte field,
// size and offset as stored, independent of the writer.
struct RawEntry {
    // Copied into the name field up to 150 bytes; a name of exactly 150 bytes leaves no zero
    // terminator.
    QByteArray name;
    quint32 size;
    // Absolute file position of the entry's data, as dataStart computes it.
    quint32 offset;
};
// Required for QTest::addColumn<RawEntry> in hostileEntries_data.
Q_DECLARE_METATYPE(RawEntry)

namespace {

void putLe32(QByteArray& bytes, int at, quint32 value)
{
    // Writes four bytes little-endian starting at index at; the array must already be long enough.
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

// A pack built byte by byte: header as is, table and data stored by adding
// (direction != 0) or subtracting (direction 0) the shift.
QByteArray rawPack(const QVector<RawEntry>& entries, const QByteArray& plainData, quint8 direction, quint8 shift,
    qint32 count = -1)
{
    QByteArray header(ThemePack::HeaderSize, '\0');
    // The header stays unencoded: magic with its zero terminator at 0, version with terminator in
    // bytes 6 to 9, entry count at 12, direction at 16 and shift at 17.
    std::memcpy(header.data(), "DBPAK", 6);
    std::memcpy(header.data() + 6, "1.0", 4);
    // The default of -1 stores the real number of entries; any other value lets a test claim more
    // entries than the file holds.
    putLe32(header, 12, quint32(count < 0 ? entries.size() : count));
    header[16] = char(direction);
    header[17] = char(shift);
    QByteArray plain;
    for (const RawEntry& e : entries) {
        QByteArray entry(ThemePack::EntrySize, '\0');
        // Bytes after the name stay zero and end it; names longer than 150 bytes are cut.
        std::memcpy(entry.data() + ThemePack::NameOffset, e.name.constData(), size_t(qMin(e.name.size(), 150)));
        putLe32(entry, ThemePack::SizeOffset, e.size);
        putLe32(entry, ThemePack::DataOffsetOffset, e.offset);
        plain += entry;
    }
    plain += plainData;
    // Only the table and data are shifted, with 8-bit wrap-around: for example, 0xFE + 5 is stored
    // as 0x03.
    for (char& c : plain)
        c = char(direction != 0 ? quint8(c) + shift : quint8(c) - shift);
    return header + plain;
}

// Offset where the data area begins after a table of the given number of entries.
constexpr quint32 dataStart(int entries)
{
    return quint32(ThemePack::HeaderSize + entries * ThemePack::EntrySize);
}

} // namespace

class TestThemePack : public QObject {
    Q_OBJECT
private slots:
    void header_data();
    void header();
    void transform_data();
    void transform();
    void key_data();
    void key();
    void laterDuplicateWins();
    void zeroSizeEntryIsEmpty();
    void hostileEntries_data();
    void hostileEntries();
    void countBeyondFileLoadsWholeEntriesOnly();
    void writerRoundTrip_data();
    void writerRoundTrip();
    void loadFromFile();
};

void TestThemePack::header_data()
{
    QTest::addColumn<QByteArray>("pack");
    QTest::addColumn<bool>("loaded");
    // One entry of one byte placed right after the table; every other row corrupts a single field
    // of this pack.
    const QByteArray good = rawPack({ { "theme/a", 1, dataStart(1) } }, "x", 1, 3);
    QTest::newRow("valid") << good << true;
    QByteArray p = good;
    putLe32(p, 12, 0);
    QTest::newRow("count 0") << p << false;
    p = good;
    // Stored as 0xFFFFFFFF, the count reads as -1 when taken as signed, and must be refused like
    // zero.
    putLe32(p, 12, 0xFFFFFFFF);
    QTest::newRow("count negative") << p << false;
    p = good;
    p[4] = 'X';
    QTest::newRow("magic") << p << false;
    p = good;
    // Byte 5 is the magic's zero terminator; overwriting it must fail even though the first five
    // bytes still match.
    p[5] = 'X';
    QTest::newRow("magic without terminator") << p << false;
    p = good;
    // Byte 8 is the last version digit, so the version becomes 1.1.
    p[8] = '1';
    QTest::newRow("version 1.1") << p << false;
    p = good;
    p[9] = 'x';
    QTest::newRow("version without terminator") << p << false;
    // One byte short of the 20 header bytes that header() is compared with below.
    QTest::newRow("short header") << good.left(19) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestThemePack::header()
{
    QFETCH(QByteArray, pack);
    QFETCH(bool, loaded);
    ThemePack reader;
    QCOMPARE(reader.loadFromBytes(pack, QStringLiteral("theme.pak")), loaded);
    QCOMPARE(reader.isLoaded(), loaded);
    // A refused pack must leave no keys behind.
    QCOMPARE(reader.keys().isEmpty(), !loaded);
    if (loaded)
        QCOMPARE(reader.header(), pack.left(20));
}

void TestThemePack::transform_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("plain");
    // The reader undoes rawPack's encoding: direction 0 adds the shift back (0x03 + 5 = 0x08), and
    // any other direction subtracts it (0x03 - 5 wraps to 0xFE).
    QTest::newRow("direction 0 adds") << 0 << 5 << 0x03 << 0x08;
    QTest::newRow("direction 1 subtracts") << 1 << 5 << 0x03 << 0xFE;
    QTest::newRow("direction 7 subtracts") << 7 << 5 << 0x03 << 0xFE;
    // 0xF8 + 0x10 = 0x108, which wraps to 0x08.
    QTest::newRow("wraps up") << 0 << 0x10 << 0xF8 << 0x08;
    QTest::newRow("shift 0") << 1 << 0 << 0x42 << 0x42;
}

void TestThemePack::transform()
{
    QFETCH(int, direction);
    QFETCH(int, shift);
    QFETCH(int, stored);
    QFETCH(int, plain);
    // Store the table through rawPack, then place the one data byte as is.
    QByteArray pack = rawPack({ { "theme/b.bin", 1, dataStart(1) } }, QByteArray(1, '\0'), quint8(direction),
        quint8(shift));
    // Overwrites the encoded data byte, so the row's stored value reaches the reader unchanged.
    pack[int(dataStart(1))] = char(stored);
    ThemePack reader;
    QVERIFY(reader.loadFromBytes(pack, QStringLiteral("theme.pak")));
    QCOMPARE(reader.lookup(QStringLiteral("b.bin")), QByteArray(1, char(plain)));
    QCOMPARE(reader.entries().size(), 1);
    // entries() returns the decoded table, so the name reads back as plain text at NameOffset.
    QCOMPARE(reader.entries().first().mid(ThemePack::NameOffset, 11), QByteArray("theme/b.bin"));
}

void TestThemePack::key_data()
{
    QTest::addColumn<QString>("packName");
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QString>("key");
    // The expected keys follow one rule: drop everything up to the first occurrence of the pack's
    // base name (its file name without extension), plus one more character. When there is no
    // match, the cut starts at -1 + 5 + 1 = 5, so "abcdefg.html" gives "fg.html".
    QTest::newRow("plain") << "theme.pak" << "theme/main/client.html" << "main/client.html";
    QTest::newRow("base inside") << "theme.pak" << "x/theme/a.js" << "a.js";
    QTest::newRow("first occurrence") << "theme.pak" << "theme/theme/a.js" << "theme/a.js";
    QTest::newRow("base missing") << "theme.pak" << "abcdefg.html" << "fg.html";
    // Matching is case-sensitive, so "Theme" is not found, and the same cut at 5 keeps the slash.
    QTest::newRow("case-sensitive") << "theme.pak" << "Theme/a.html" << "/a.html";
    // The character after the base can be any character; here it is a backslash after "skin".
    QTest::newRow("other base") << "skin.dat" << "skin\\img/x.png" << "img/x.png";
    QTest::newRow("utf-8") << "theme.pak" << QStringLiteral("theme/页面.html") << QStringLiteral("页面.html");
}

void TestThemePack::key()
{
    QFETCH(QString, packName);
    QFETCH(QString, entryName);
    QFETCH(QString, key);
    QCOMPARE(ThemePack::keyFor(entryName, packName), key);
    // Loading must produce the same key that keyFor gives, with the two data bytes "ok" behind it.
    const QByteArray pack = rawPack({ { entryName.toUtf8(), 2, dataStart(1) } }, "ok", 0, 9);
    ThemePack reader;
    QVERIFY(reader.loadFromBytes(pack, packName));
    QCOMPARE(reader.keys(), QStringList { key });
    QCOMPARE(reader.lookup(key), QByteArray("ok"));
}

void TestThemePack::laterDuplicateWins()
{
    // The data "onetwo333" holds "one" at d, "two" at d + 3 and "333" at d + 6.
    const quint32 d = dataStart(3);
    // The first and third names both map to key a.js; the third is read later and replaces the
    // first, which leaves two keys.
    const QByteArray pack = rawPack(
        { { "theme/a.js", 3, d }, { "theme/b.js", 3, d + 3 }, { "x/theme/a.js", 3, d + 6 } }, "onetwo333", 1, 200);
    ThemePack reader;
    QVERIFY(reader.loadFromBytes(pack, QStringLiteral("theme.pak")));
    QCOMPARE(reader.keys().size(), 2);
    QCOMPARE(reader.lookup(QStringLiteral("a.js")), QByteArray("333"));
    QCOMPARE(reader.lookup(QStringLiteral("b.js")), QByteArray("two"));
}

void TestThemePack::zeroSizeEntryIsEmpty()
{
    const QByteArray pack = rawPack({ { "theme/empty.css", 0, dataStart(1) } }, "", 1, 1);
    ThemePack reader;
    QVERIFY(reader.loadFromBytes(pack, QStringLiteral("theme.pak")));
    // contains is the only way to tell an empty entry from a missing key, because lookup returns
    // an empty array for both.
    QVERIFY(reader.contains(QStringLiteral("empty.css")));
    QVERIFY(reader.lookup(QStringLiteral("empty.css")).isEmpty());
    QVERIFY(reader.lookup(QStringLiteral("missing.css")).isEmpty());
}

void TestThemePack::hostileEntries_data()
{
    // The second entry is the hostile one; the first must always load.
    QTest::addColumn<RawEntry>("entry");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("value");
    // Each row gives the second entry, whether its key x must be present, and what lookup must
    // return.
    const quint32 d = dataStart(2);
    // Without a terminator the entry is dropped, but the pack still loads.
    QTest::newRow("name without terminator") << RawEntry { QByteArray(150, 'n'), 2, d } << false << QByteArray();
    // An offset beyond the file keeps the key but yields no bytes.
    QTest::newRow("offset past end") << RawEntry { "theme/x", 4, 0x7FFFFFF0 } << true << QByteArray();
    // Offset plus size exceeds 32 bits: 0xFFFFFFF0 + 0xFFFFFFFF wraps to 0xFFFFFFEF, and the
    // lookup must still yield nothing.
    QTest::newRow("offset and size overflow") << RawEntry { "theme/x", 0xFFFFFFFF, 0xFFFFFFF0 } << true
                                              << QByteArray();
    // Data is clipped at the end of the file: from d + 2, only the four bytes cdef remain.
    QTest::newRow("runs past end") << RawEntry { "theme/x", 100, d + 2 } << true << QByteArray("cdef");
    QTest::newRow("huge size") << RawEntry { "theme/x", 0xFFFFFFFF, d } << true << QByteArray("abcdef");
    // Offset 0 points into the header; the test computes the expected value itself.
    QTest::newRow("into the header") << RawEntry { "theme/x", 5, 0 } << true << QByteArray();
}

void TestThemePack::hostileEntries()
{
    QFETCH(RawEntry, entry);
    QFETCH(bool, present);
    QFETCH(QByteArray, value);
    // Direction 1 with shift 77: rawPack adds 77, so the reader subtracts it.
    const QByteArray pack = rawPack({ { "theme/ok", 2, dataStart(2) }, entry }, "abcdef", 1, 77);
    ThemePack reader;
    QVERIFY(reader.loadFromBytes(pack, QStringLiteral("theme.pak")));
    QCOMPARE(reader.lookup(QStringLiteral("ok")), QByteArray("ab"));
    QCOMPARE(reader.contains(QStringLiteral("x")), present);
    if (entry.offset == 0) {
        // An area inside the header is decoded from the header's stored bytes.
        QByteArray expected = pack.left(5);
        // The header was never encoded, so the expected value is its raw bytes minus 77, the same
        // subtraction the reader applies.
        for (char& c : expected)
            c = char(quint8(c) - 77);
        value = expected;
    }
    QCOMPARE(reader.lookup(QStringLiteral("x")), value);
}

void TestThemePack::countBeyondFileLoadsWholeEntriesOnly()
{
    // Claims 0x7FFFFFFF entries in a file that holds one; the one-byte data area is too short to
    // be a second entry.
    QByteArray pack = rawPack({ { "theme/a", 1, dataStart(1) } }, "z", 1, 4, 0x7FFFFFFF);
    ThemePack reader;
    QVERIFY(reader.loadFromBytes(pack, QStringLiteral("theme.pak")));
    QCOMPARE(reader.entries().size(), 1);
    QCOMPARE(reader.lookup(QStringLiteral("a")), QByteArray("z"));
    // A table cut inside its second entry keeps the first.
    pack = rawPack({ { "theme/a", 1, dataStart(2) }, { "theme/b", 1, dataStart(2) } }, "z", 1, 4);
    // Removes the data byte z and the last 100 bytes of the second entry.
    pack.chop(1 + 100);
    QVERIFY(reader.loadFromBytes(pack, QStringLiteral("theme.pak")));
    QCOMPARE(reader.entries().size(), 1);
    // Entry a is still listed even though its data offset now lies past the end of the file.
    QVERIFY(reader.contains(QStringLiteral("a")));
}

void TestThemePack::writerRoundTrip_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("shift");
    QTest::newRow("subtract 90") << 1 << 90;
    QTest::newRow("add 5") << 0 << 5;
    QTest::newRow("add 255") << 0 << 255;
}

void TestThemePack::writerRoundTrip()
{
    QFETCH(int, direction);
    QFETCH(int, shift);
    // All 256 byte values, so every value passes through the shift and its wrap-around.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QVector<ThemePackFile> files { { QStringLiteral("theme/main/client.html"), "<html></html>" },
        { QStringLiteral("theme/img/bytes.bin"), all }, { QStringLiteral("theme/empty"), QByteArray() } };
    // The second argument is the direction and shift pair that ends up in header bytes 16 and 17.
    const auto pack = writeThemePack(files, { quint8(direction), quint8(shift) });
    QVERIFY(pack);
    QCOMPARE(quint8(pack->at(16)), quint8(direction));
    QCOMPARE(quint8(pack->at(17)), quint8(shift));
    ThemePack reader;
    QVERIFY(reader.loadFromBytes(*pack, QStringLiteral("theme.pak")));
    QCOMPARE(reader.lookup(QStringLiteral("main/client.html")), QByteArray("<html></html>"));
    QCOMPARE(reader.lookup(QStringLiteral("img/bytes.bin")), all);
    // The empty file is also a key, which makes three.
    QCOMPARE(reader.keys().size(), 3);

    QString error;
    // A 150-character name fills the 150-byte field with no room for a terminator; the error text
    // must mention 149.
    QVERIFY(!writeThemePack({ { QString(150, QLatin1Char('n')), "x" } }, {}, &error));
    QVERIFY(error.contains(QLatin1String("149")));
    // An empty file list is refused as well.
    QVERIFY(!writeThemePack({}, {}, &error));
}

void TestThemePack::loadFromFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ThemePack reader;
    QVERIFY(!reader.load(dir.filePath(QStringLiteral("missing.pak"))));
    // Uses the default options; the base name comes from the file name skin.pak, so
    // skin/index.html is looked up as index.html.
    const auto pack = writeThemePack({ { QStringLiteral("skin/index.html"), "hi" } }, {});
    QVERIFY(pack);
    QFile file(dir.filePath(QStringLiteral("skin.pak")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(*pack);
    file.close();
    QVERIFY(reader.load(file.fileName()));
    QCOMPARE(reader.lookup(QStringLiteral("index.html")), QByteArray("hi"));
    // A failed load after a good one must also clear the earlier keys.
    QVERIFY(!reader.load(dir.path())); // a folder is not a pack
    QVERIFY(reader.keys().isEmpty());
}

QTEST_GUILESS_MAIN(TestThemePack)
#include "tst_theme_pack.moc"
