/*
 * Checks the package-building tool as an outside process, together with the extractor that reads
 * its output. A helper starts the program named by the MKPKG environment variable and returns its
 * exit code. One test builds a package from a small tree and extracts it with the Page variant. A
 * data-driven test checks that bad arguments end with exit code 1, an expected stderr message and
 * no output file.
 */
#include "window/package/package_extractor.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int mkpkg(const QStringList& args, QString* stdErr = nullptr)
{
    QProcess process;
    process.start(qEnvironmentVariable("MKPKG"), args);
    // A run still going after 30 seconds gives -1, as a crash does, and no test accepts -1; stderr
    // is then left unread.
    if (!process.waitForFinished(30000))
        return -1;
    if (stdErr)
        *stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so callers can name files several levels deep inside a fresh
    // temporary folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // QVERIFY here returns only from this helper, but the failure is still recorded against the
    // running test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestMkpkg : public QObject {
    Q_OBJECT
private slots:
    void roundTripThroughPageVariant();
    void refusesBadInput_data();
    void refusesBadInput();
};

void TestMkpkg::roundTripThroughPageVariant()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("src/pkg/Resources/conf.xml"), "<conf/>");
    writeFile(dir.filePath("src/pkg/top.txt"), QByteArray(100000, 'q'));
    QCOMPARE(mkpkg({ dir.filePath("out.dat"), dir.filePath("src"), "--title", "Update 2.1" }), 0);
    QDir(dir.path()).mkdir("app");
    package::ExtractOptions options;
    // Page drops the first path component, so src/pkg/Resources/conf.xml is expected back at
    // app/Resources/conf.xml, and top.txt directly in app.
    options.variant = package::Variant::Page;
    options.source = dir.filePath("out.dat");
    options.targetBase = dir.filePath("app");
    QVERIFY(package::extract(options).ok);
    QFile conf(dir.filePath("app/Resources/conf.xml"));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QCOMPARE(conf.readAll(), QByteArray("<conf/>"));
    QCOMPARE(QFileInfo(dir.filePath("app/top.txt")).size(), 100000);
}

void TestMkpkg::refusesBadInput_data()
{
    // The placeholders EMPTY, SRC and out.dat are swapped for paths in a fresh temporary folder by
    // refusesBadInput; the nonexistent absolute folder is passed as it is.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no arguments") << QStringList() << "usage";
    QTest::newRow("missing folder") << QStringList { "out.dat", "/nonexistent/folder" } << "not a folder";
    QTest::newRow("empty folder") << QStringList { "out.dat", "EMPTY" } << "no files";
    QTest::newRow("bad preset") << QStringList { "out.dat", "SRC", "--preset", "10" } << "--preset";
}

void TestMkpkg::refusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("EMPTY");
    writeFile(dir.filePath("SRC/a"), "a");
    for (QString& arg : args) {
        if (arg == "EMPTY" || arg == "SRC" || arg == "out.dat")
            arg = dir.filePath(arg);
    }
    QString stdErr;
    // Exit code 1 is required exactly, so a crash or timeout (-1) fails the row; stderr is printed
    // when the message is missing.
    QCOMPARE(mkpkg(args, &stdErr), 1);
    QVERIFY2(stdErr.contains(message), qPrintable(stdErr));
    // A refused run must not leave even a partial out.dat behind.
    QVERIFY(!QFile::exists(dir.filePath("out.dat")));
}

QTEST_GUILESS_MAIN(TestMkpkg)
#include "tst_mkpkg.moc"
