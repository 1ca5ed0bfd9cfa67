// The one file opener: names beneath their folder, regular files only, never blocking, capped while read.
#include "window/files/base_path.h"
#include "window/files/file_open.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An empty result stands both for a file that could not be opened and for an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Builds the tree once for all cases: base holds the readable files, outside holds the secret the
// links try to reach, and m_socket keeps the bound socket's descriptor until cleanupTestCase.
class TestFileOpen : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_base;
    // Stays -1 until initTestCase opens the socket.
    int m_socket = -1;

    // Path of a name below the temporary root, such as at("base/a.json").
    QString at(const char* relative) const { return m_root.filePath(QString::fromUtf8(relative)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("base/sub"));
        QDir(m_root.path()).mkpath(QStringLiteral("outside"));
        m_base = at("base");
        QVERIFY(writeFile(at("base/a.json"), "inside"));
        QVERIFY(writeFile(at("base/sub/b.json"), "nested"));
        // 100 bytes, so the cap rows can meet the size exactly and fall short of it by one.
        QVERIFY(writeFile(at("base/big.json"), QByteArray(100, 'x')));
        QVERIFY(writeFile(at("outside/secret.json"), "secret"));
        // The links that leave base come in several kinds: an absolute target, a relative one
        // climbing with "..", a link to the whole outside folder, one to a device and one through
        // /proc/self/root; inner-link.json is the only one whose target stays inside.
        QVERIFY(QFile::link(at("outside/secret.json"), at("base/link.json")));
        QVERIFY(QFile::link(QStringLiteral("../outside/secret.json"), at("base/relative-link.json")));
        QVERIFY(QFile::link(at("outside"), at("base/out")));
        QVERIFY(QFile::link(QStringLiteral("sub/b.json"), at("base/inner-link.json")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), at("base/zero.json")));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/root/etc/hostname"), at("base/magic.json")));
        // The FIFO never gets a writer, so a blocking open of it for reading would wait.
        QCOMPARE(::mkfifo(QFile::encodeName(at("base/fifo.json")).constData(), 0600), 0);
        // A socket file: opening it fails at once, it must not be taken for a missing file either.
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(at("base/socket.json"));
        // The address was zero-filled, so a path strictly shorter than sun_path keeps at least one
        // zero byte to end it.
        QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        // bind creates the socket file at that path.
        QCOMPARE(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }

    // Closing the descriptor is enough; the socket file is removed with the temporary tree.
    void cleanupTestCase() { ::close(m_socket); }

    // Rows for cleanRelativeName: anything that climbs, is absolute, uses backslashes or holds a
    // control character (NUL, newline, ESC, DEL, C1) is refused, while letters beyond ASCII are
    // kept.
    void names_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected"); // empty: refused

        QTest::newRow("plain") << "a.json"
                               << "a.json";
        QTest::newRow("nested with dots and doubled slashes") << "./sub//b.json"
                                                              << "sub/b.json";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only a dot") << "."
                                    << "";
        QTest::newRow("parent") << "../a.json"
                                << "";
        QTest::newRow("parent inside") << "sub/../a.json"
                                       << "";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "";
        QTest::newRow("backslash") << "..\\a.json"
                                   << "";
        // The NUL is added as a QChar, since the plain literals used in the other rows would stop
        // at it.
        QTest::newRow("trailing NUL") << QStringLiteral("link.json") + QChar(0) << "";
        QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("/../x") << "";
        QTest::newRow("newline") << "a\n.json"
                                 << "";
        QTest::newRow("escape") << "a\x1b[2J.json"
                                << "";
        QTest::newRow("delete") << "a\x7f.json"
                                << "";
        QTest::newRow("C1 control") << QStringLiteral("a") + QChar(0x85) + QStringLiteral(".json") << "";
        QTest::newRow("not ASCII") << QStringLiteral("profil-é.json") << QStringLiteral("profil-é.json");
    }
    void names()
    {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        // Gives the normalised name, so "./sub//b.json" becomes "sub/b.json", or nothing when the
        // name is refused.
        const std::optional<QString> clean = files::cleanRelativeName(relative);
        QCOMPARE(clean.value_or(QString()), expected);
        // The older resolver agrees on what it refuses.
        if (expected.isEmpty())
            QVERIFY(!files::resolveUnder(m_base, relative));
    }

    // Each row gives a name, a cap, the expected status and the expected bytes; refused and
    // missing rows expect no bytes.
    void read_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");

        // The enum values go into an int column and are compared as ints in read.
        const int read = files::FileRead::Read;
        const int missing = files::FileRead::Missing;
        const int refused = files::FileRead::Refused;
        QTest::newRow("file") << "a.json" << qint64(1000) << read << QByteArray("inside");
        QTest::newRow("nested") << "sub/b.json" << qint64(1000) << read << QByteArray("nested");
        QTest::newRow("link that stays inside") << "inner-link.json" << qint64(1000) << read << QByteArray("nested");
        // The cap is inclusive: the 100-byte file is read with a cap of 100 and refused with 99.
        QTest::newRow("exactly the cap") << "big.json" << qint64(100) << read << QByteArray(100, 'x');
        QTest::newRow("one byte over the cap") << "big.json" << qint64(99) << refused << QByteArray();
        // Missing is kept apart from Refused: a name or folder that is not there is Missing, and
        // anything present but not allowed is Refused.
        QTest::newRow("missing") << "none.json" << qint64(1000) << missing << QByteArray();
        QTest::newRow("missing folder") << "none/a.json" << qint64(1000) << missing << QByteArray();
        QTest::newRow("absolute link out") << "link.json" << qint64(1000) << refused << QByteArray();
        QTest::newRow("relative link out") << "relative-link.json" << qint64(1000) << refused << QByteArray();
        QTest::newRow("folder link out") << "out/secret.json" << qint64(1000) << refused << QByteArray();
        QTest::newRow("NUL after a link out")
            << QStringLiteral("link.json") + QChar(0) << qint64(1000) << refused << QByteArray();
        QTest::newRow("magic link") << "magic.json" << qint64(1000) << refused << QByteArray();
        QTest::newRow("link to a device") << "zero.json" << qint64(1000) << refused << QByteArray();
        QTest::newRow("FIFO") << "fifo.json" << qint64(1000) << refused << QByteArray();
        QTest::newRow("socket") << "socket.json" << qint64(1000) << refused << QByteArray();
        QTest::newRow("folder") << "sub" << qint64(1000) << refused << QByteArray();
    }
    void read()
    {
        QFETCH(QString, relative);
        QFETCH(qint64, maxBytes);
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        const files::FileRead result = files::readBeneath(m_base, relative, maxBytes);
        // The error text is printed if the status is wrong, and every result that is not ok must
        // carry one.
        QVERIFY2(result.status == status, qPrintable(result.error));
        QCOMPARE(result.bytes, bytes);
        if (!result.ok())
            QVERIFY(!result.error.isEmpty());
    }

    // Without openat2 no link is followed at all, not even one that stays inside.
    void walkingFollowsNoLink_data()
    {
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<bool>("opens");
        QTest::newRow("file") << QByteArray("a.json") << true;
        QTest::newRow("nested") << QByteArray("sub/b.json") << true;
        QTest::newRow("link inside") << QByteArray("inner-link.json") << false;
        QTest::newRow("link out") << QByteArray("link.json") << false;
        QTest::newRow("folder link out") << QByteArray("out/secret.json") << false;
    }
    void walkingFollowsNoLink()
    {
        QFETCH(QByteArray, relative);
        QFETCH(bool, opens);
        // Base is opened with O_DIRECTORY, so the open fails unless m_base is a folder;
        // openBeneathWalking is given that descriptor and the name as bytes.
        const files::Fd base(::open(QFile::encodeName(m_base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(base.valid());
        QCOMPARE(files::openBeneathWalking(base.get(), relative, O_RDONLY).valid(), opens);
    }

    // The cap holds for what a file gives, not for what it claims: a device claims nothing.
    void namedFileIsCapped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("regular") << at("base/a.json") << int(files::FileRead::Read);
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << int(files::FileRead::Refused);
        QTest::newRow("FIFO") << at("base/fifo.json") << int(files::FileRead::Refused);
        QTest::newRow("folder") << m_base << int(files::FileRead::Refused);
        QTest::newRow("missing") << at("base/none.json") << int(files::FileRead::Missing);
        QTest::newRow("NUL") << at("base/a.json") + QChar(0) << int(files::FileRead::Refused);
    }
    void namedFileIsCapped()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        // This takes a full path, not one below base, with a cap of 1 << 20, that is 1048576
        // bytes; whatever the status, no more bytes than that come back.
        const files::FileRead result = files::readRegularFile(path, 1 << 20);
        QVERIFY2(result.status == status, qPrintable(result.error));
        QVERIFY(result.bytes.size() <= 1 << 20);
    }

    // Every row, written or refused, must leave outside untouched and no temporary file behind.
    void writeReplacesInOneStep_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("written");
        QTest::newRow("new file") << "new.json" << true;
        QTest::newRow("nested") << "sub/new.json" << true;
        QTest::newRow("through a folder link out") << "out/new.json" << false;
        QTest::newRow("NUL") << QStringLiteral("new.json") + QChar(0) << false;
        QTest::newRow("parent") << "../outside/new.json" << false;
        QTest::newRow("missing folder") << "none/new.json" << false;
        QTest::newRow("over a folder") << "sub" << false;
    }
    void writeReplacesInOneStep()
    {
        QFETCH(QString, relative);
        QFETCH(bool, written);
        QString error;
        // writeBeneath succeeds exactly when it leaves error empty.
        QCOMPARE(files::writeBeneath(m_base, relative, "fresh", &error), written);
        QCOMPARE(error.isEmpty(), written);
        if (written)
            QCOMPARE(readFile(m_base + QLatin1Char('/') + relative), QByteArray("fresh"));
        // Outside still holds only secret.json, so nothing was written through out/ or by
        // climbing.
        QCOMPARE(QDir(at("outside")).entryList(QDir::Files), QStringList { QStringLiteral("secret.json") });
        // No temporary file is left behind either way.
        for (const QString& folder : { m_base, at("base/sub") })
            QVERIFY(QDir(folder).entryList({ QStringLiteral("*.new") }, QDir::Files | QDir::Hidden).isEmpty());
    }

    // A link where the file is written is replaced, never written through.
    void writeReplacesALinkNotItsTarget()
    {
        // This link points at the secret outside base.
        QVERIFY(QFile::link(at("outside/secret.json"), at("base/replaced-link.json")));
        QVERIFY(files::writeBeneath(m_base, QStringLiteral("replaced-link.json"), "mine"));
        QCOMPARE(readFile(at("outside/secret.json")), QByteArray("secret"));
        QVERIFY(!QFileInfo(at("base/replaced-link.json")).isSymLink());
        QCOMPARE(readFile(at("base/replaced-link.json")), QByteArray("mine"));
    }

    // openRegularForWriting takes a full path, so a new file outside base opens; what must fail is
    // anything that is not a regular file.
    void writingRefusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        QTest::newRow("new file") << at("outside/log.txt") << true;
        QTest::newRow("FIFO without reader") << at("base/fifo.json") << false;
        QTest::newRow("device") << QStringLiteral("/dev/null") << false;
        QTest::newRow("folder") << m_base << false;
    }
    void writingRefusesWhatIsNotAFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        QString error;
        // Success and an empty error go together.
        QCOMPARE(files::openRegularForWriting(path, true, &error).valid(), opens);
        QCOMPARE(error.isEmpty(), opens);
    }

    // The file being read is not emptied by opening it as the output.
    void writingKeepsTheFileBeingRead()
    {
        // readRegularFile reports the device and inode of what it read; handed to
        // openRegularForWriting, they make the opener refuse that same file, so it is not
        // truncated and still holds "strokes".
        QVERIFY(writeFile(at("outside/script.txt"), "strokes"));
        const files::FileRead script = files::readRegularFile(at("outside/script.txt"), 100);
        QVERIFY(script.ok());
        QString error;
        QVERIFY(!files::openRegularForWriting(
            at("outside/script.txt"), true, &error, std::make_pair(script.device, script.inode))
                     .valid());
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(at("outside/script.txt")), QByteArray("strokes"));
    }
};

QTEST_GUILESS_MAIN(TestFileOpen)
#include "tst_file_open.moc"
