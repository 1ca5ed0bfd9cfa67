/*
 * Tests the pack-building tool, run as a child process whose path comes from the MKPAK environment
 * variable. One run packs a folder and reads the result back through ThemePack, checking the keys,
 * the contents and a header byte. Table-driven runs feed it bad arguments or bad folders. Each
 * such run must exit with 1, name the problem on standard error and leave no output file behind.
 */
#include "browser/themepack/theme_pack.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Exit code of the tool, or -1 when it did not finish normally, together with its standard error.
struct Run {
    int exitCode;
    QString stdErr;
};

Run mkpak(const QStringList& args)
{
    QProcess process;
    process.start(qEnvironmentVariable("MKPAK"), args);
    // If the tool cannot start (for example MKPAK is unset) or runs past 30 s, the wait fails and
    // -1 is returned.
    if (!process.waitForFinished(30000))
        return { -1, QStringLiteral("did not finish") };
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromLocal8Bit(process.readAllStandardError()) };
}

// Creates the parent folders first, so nested paths can be written in one call.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestMkpak : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void refusesBadInput_data();
    void refusesBadInput();
};

// Packs a small page and a 70000-byte image with shift 3 and direction 0, then expects header byte
// 17 to hold 3, the keys relative to the folder in sorted order, and the image bytes intact.
void TestMkpak::roundTrip()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("pages/tessavine/client.html")), "<p>x</p>");
    writeFile(dir.filePath(QStringLiteral("pages/img/a.png")), QByteArray(70000, '\xA5'));
    const QString out = dir.filePath(QStringLiteral("theme.pak"));
    const Run run = mkpak({ out, dir.filePath(QStringLiteral("pages")), QStringLiteral("--shift"), QStringLiteral("3"),
        QStringLiteral("--direction"), QStringLiteral("0") });
    QCOMPARE(run.exitCode, 0);
    ThemePack pack;
    QVERIFY(pack.load(out));
    QCOMPARE(pack.header().at(17), char(3));
    QCOMPARE(pack.keys(), (QStringList { QStringLiteral("img/a.png"), QStringLiteral("tessavine/client.html") }));
    QCOMPARE(pack.lookup(QStringLiteral("img/a.png")), QByteArray(70000, '\xA5'));
}

void TestMkpak::refusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no arguments") << QStringList() << "usage";
    QTest::newRow("missing folder") << QStringList { "OUT/t.pak", "nowhere" } << "not a folder";
    QTest::newRow("empty folder") << QStringList { "OUT/t.pak", "EMPTY" } << "at least one file";
    QTest::newRow("shift too big") << QStringList { "OUT/t.pak", "SRC", "--shift", "256" } << "--shift";
    QTest::newRow("shift not a number") << QStringList { "OUT/t.pak", "SRC", "--shift", "x" } << "--shift";
    QTest::newRow("direction 2") << QStringList { "OUT/t.pak", "SRC", "--direction", "2" } << "--direction";
    QTest::newRow("unknown option") << QStringList { "OUT/t.pak", "SRC", "--frobnicate" } << "frobnicate";
    QTest::newRow("name too long") << QStringList { "OUT/t.pak", "LONG" } << "149";
    QTest::newRow("unwritable") << QStringList { "SRC/x/y/z/t.pak", "SRC" } << "cannot write";
}

void TestMkpak::refusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("EMPTY"));
    QDir(dir.path()).mkpath(QStringLiteral("OUT"));
    writeFile(dir.filePath(QStringLiteral("SRC/a.html")), "a");
    writeFile(dir.filePath(QStringLiteral("LONG/") + QString(150, QLatin1Char('n'))), "a");
    // Arguments starting with an uppercase letter become paths inside the temporary folder;
    // options keep their '-', and "nowhere" stays relative so it names no existing folder.
    for (QString& arg : args) {
        if (!arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("nowhere") && arg.at(0).isUpper())
            arg = dir.filePath(arg);
    }
    const Run run = mkpak(args);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.stdErr.contains(message), qPrintable(run.stdErr));
    // A refused run must not leave a partial pack behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("OUT/t.pak"))));
}

QTEST_GUILESS_MAIN(TestMkpak)
#include "tst_mkpak.moc"
