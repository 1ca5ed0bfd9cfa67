/*
 * Tests the package file format: the fixed header, the round trip from body to file and back, and
 * refusal of tampered, malformed or forged input. A file holds 128 leading bytes and a 20-byte
 * SHA-1 digest of everything after the digest. Next come a properties byte, a 4-byte dictionary
 * size and a 4-byte little-endian body size, and the compressed body starts at offset 157. A body
 * is QDataStream data: the title, an entry count, and for each entry a path, a size and the bytes.
 * Helpers write and patch raw bytes, so tests can build files the writer never produces and reseal
 * them with sealDigest.
 */
#include "window/package/package_format.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QtEndian>
#include <QtTest>

using package::Body;
using package::Entry;

namespace {

Body sampleBody()
{
    return Body { "title", { { "top/a.xml", "<a/>" }, { "top/sub/b.bin", QByteArray(5000, '\x01') } } };
}

// Little-endian field update; replace() keeps GCC's overflow checker quiet on QByteArray::data().
void setLe32(QByteArray& bytes, int at, quint32 value)
{
    quint32 le = qToLittleEndian(value);
    // Replacing 4 bytes with 4 bytes keeps the array size unchanged.
    bytes.replace(at, 4, reinterpret_cast<const char*>(&le), 4);
}

QByteArray packed(const QByteArray& body)
{
    const auto file = package::packBody(body);
    return file ? *file : QByteArray();
}

// A body written field by field, for shapes the writer never produces.
QByteArray rawBody(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Qt_5_1 is stream version 14, the version that layout() expects serializeBody to use.
    stream.setVersion(QDataStream::Qt_5_1);
    write(stream);
    return bytes;
}

} // namespace

class TestPackageFormat : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void roundTrip();
    void tamperedBytes_data();
    void tamperedBytes();
    void hostileBodies_data();
    void hostileBodies();
    void forgedSizes_data();
    void forgedSizes();
    void truncatedCompressedBody();
};

void TestPackageFormat::layout()
{
    const QByteArray body = package::serializeBody(sampleBody());
    const QByteArray file = packed(body);
    QVERIFY(file.size() > 157);
    // The digest covers bytes 148 onward, so the 128 leading bytes lie outside it.
    QCOMPARE(file.mid(128, 20),
        QCryptographicHash::hash(file.mid(148), QCryptographicHash::Sha1));
    QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 153), quint32(body.size()));
    // lc=3 lp=0 pb=2 of the default preset, then the dictionary size.
    QCOMPARE(quint8(file.at(148)), quint8((2 * 5 + 0) * 9 + 3));
    // The properties byte above works out to (2 * 5 + 0) * 9 + 3 = 93, and the dictionary size 8
    // << 20 is 8 MiB.
    QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 149), quint32(8) << 20);
    // QDataStream version 14: big-endian, QString as UTF-16.
    QCOMPARE(body.left(4), QByteArray::fromHex("0000000a"));
    QCOMPARE(body.mid(4, 10), QByteArray("\0t\0i\0t\0l\0e", 10));
    QCOMPARE(body.mid(14, 4), QByteArray::fromHex("00000002"));
}

void TestPackageFormat::roundTrip()
{
    const QByteArray file = packed(package::serializeBody(sampleBody()));
    const auto body = package::unpackBody(file, {});
    QVERIFY(body);
    const auto parsed = package::parseBody(*body);
    QVERIFY(parsed);
    QCOMPARE(parsed->title, QString("title"));
    QCOMPARE(parsed->entries.size(), 2);
    QCOMPARE(parsed->entries[1].path, QString("top/sub/b.bin"));
    QCOMPARE(parsed->entries[1].data, QByteArray(5000, '\x01'));
}

void TestPackageFormat::tamperedBytes_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("accepted");
    // Changes within the 128 leading bytes are accepted; every byte from the digest on is refused,
    // and -1 stands for the file's last byte.
    QTest::newRow("leading byte 0") << 0 << true;
    QTest::newRow("leading byte 127") << 127 << true;
    QTest::newRow("digest") << 128 << false;
    QTest::newRow("properties") << 148 << false;
    QTest::newRow("body size") << 153 << false;
    QTest::newRow("first body byte") << 157 << false;
    QTest::newRow("last byte") << -1 << false;
}

void TestPackageFormat::tamperedBytes()
{
    QFETCH(int, offset);
    QFETCH(bool, accepted);
    QByteArray file = packed(package::serializeBody(sampleBody()));
    const int at = offset < 0 ? file.size() - 1 : offset;
    // XOR with 0x5A always changes the byte.
    file[at] = char(file[at] ^ 0x5A);
    QString error;
    QCOMPARE(bool(package::unpackBody(file, {}, &error)), accepted);
    // Every refusal carries the digest message except when the digest itself was changed, and that
    // message is not checked.
    if (!accepted && offset != 128)
        QCOMPARE(error, QString("digest does not match"));
}

void TestPackageFormat::hostileBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("count 0") << rawBody([](QDataStream& s) { s << QString("t") << quint32(0); })
                             << "package has no entries";
    // A count of 0xFFFFFFFF with one real entry fails at the missing second entry, which is
    // numbered from 0 as entry 1.
    QTest::newRow("count beyond entries") << rawBody([](QDataStream& s) {
        s << QString("t") << quint32(0xFFFFFFFF) << QString("a") << quint32(1) << QByteArray("x");
    }) << "entry 1 is cut short";
    QTest::newRow("string length beyond body") << rawBody([](QDataStream& s) {
        s << QString("t") << quint32(1) << quint32(0x7FFFFFF0);
    }) << "entry 0 is cut short";
    // A length of 3 is odd, which no UTF-16 string can have, so the entry counts as cut short even
    // though 3 bytes follow.
    QTest::newRow("odd string length") << rawBody([](QDataStream& s) {
        s << QString("t") << quint32(1) << quint32(3) << quint8(0) << quint8('a') << quint8(0);
    }) << "entry 0 is cut short";
    // Here 0xFFFFFFF0 is both the declared size and the byte array's own length prefix, far past
    // the end of the body.
    QTest::newRow("data length beyond body") << rawBody([](QDataStream& s) {
        s << QString("t") << quint32(1) << QString("a") << quint32(0xFFFFFFF0) << quint32(0xFFFFFFF0);
    }) << "entry 0 is cut short";
    // The declared size 4 and the 3 bytes actually stored must agree.
    QTest::newRow("data length differs from size") << rawBody([](QDataStream& s) {
        s << QString("t") << quint32(1) << QString("a") << quint32(4) << QByteArray("abc");
    }) << "entry 0 holds 3 bytes, not 4";
    // Three bytes are one short of the title's 4-byte length prefix.
    QTest::newRow("title cut short") << QByteArray::fromHex("000000") << "body header is cut short";
    QTest::newRow("empty") << QByteArray() << "body header is cut short";
}

void TestPackageFormat::hostileBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QString actual;
    QVERIFY(!package::parseBody(body, &actual));
    QCOMPARE(actual, error);
    // The same body sealed in a package with a correct digest is refused as well.
    const auto unpacked = package::unpackBody(packed(body), {});
    // The digest only seals the bytes, so unpacking succeeds and only parseBody catches the bad
    // content.
    QVERIFY(unpacked);
    QVERIFY(!package::parseBody(*unpacked));
}

void TestPackageFormat::forgedSizes_data()
{
    // Header fields changed after packing, the digest sealed again.
    QTest::addColumn<quint32>("declaredSize");
    // Zero in either column leaves that header field as packed. A declared body of 1 GiB + 1 byte
    // is already refused. A huge dictionary alone still decodes, but not together with a 512 MiB
    // declared body.
    QTest::addColumn<quint32>("dictionary");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("4 GiB body") << 0xFFFFFFFFu << 0u << false;
    QTest::newRow("1 GiB + 1 body") << (quint32(1) << 30) + 1 << 0u << false;
    QTest::newRow("4 GiB dictionary") << 0u << 0xFFFFFFFFu << true;
    QTest::newRow("4 GiB dictionary, 512 MiB body") << (quint32(512) << 20) << 0xFFFFFFFFu << false;
}

void TestPackageFormat::forgedSizes()
{
    QFETCH(quint32, declaredSize);
    QFETCH(quint32, dictionary);
    QFETCH(bool, decodes);
    QByteArray file = packed(package::serializeBody(sampleBody()));
    if (declaredSize)
        setLe32(file, 153, declaredSize);
    if (dictionary)
        setLe32(file, 149, dictionary);
    package::sealDigest(file);
    const auto body = package::unpackBody(file, {});
    QCOMPARE(bool(body), decodes);
    // A body that decodes must also still parse.
    if (body)
        QVERIFY(package::parseBody(*body));
}

void TestPackageFormat::truncatedCompressedBody()
{
    QByteArray file = packed(package::serializeBody(sampleBody()));
    // Cutting 20 bytes off the compressed data and resealing leaves a matching digest, so the
    // decoder itself has to notice the missing end.
    file.chop(20);
    package::sealDigest(file);
    QString error;
    QVERIFY(!package::unpackBody(file, {}, &error));
    QVERIFY2(error.contains("truncated") || error.contains("corrupt"), qPrintable(error));

    // The largest valid properties byte is (4 * 5 + 4) * 9 + 8 = 224, so 225 is refused even
    // though the digest matches.
    QByteArray bad(200, '\0');
    bad[148] = char(225); // lc/lp/pb byte out of range
    package::sealDigest(bad);
    QVERIFY(!package::unpackBody(bad, {}, &error));
    // A file of exactly 157 zero bytes, never sealed, must be reported as not a package; error is
    // reused, so only this last message is checked.
    QVERIFY(!package::unpackBody(QByteArray(157, '\0'), {}, &error));
    QVERIFY(error.contains("not a package"));
}

QTEST_GUILESS_MAIN(TestPackageFormat)
#include "tst_package_format.moc"
