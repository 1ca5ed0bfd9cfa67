/*
 * Tests the package extractor: how each variant maps an entry path to a place below the target,
 * which folders each variant creates or needs, when the source file is kept, and that bad packages
 * change nothing. A Fixture owns a temporary folder with empty target and outside subfolders. It
 * writes packages built with the format's serializeBody and packBody, and it runs extract with a
 * chosen variant. The tree helper lists a folder as sorted relative paths, so the whole state of
 * target or outside can be compared in one step before and after extraction.
 */
#include "window/package/package_extractor.h"
#include "window/package/package_format.h"

#include <QTemporaryDir>
#include <QtTest>

using package::Variant;

Q_DECLARE_METATYPE(package::Variant)
Q_DECLARE_METATYPE(QVector<package::Entry>)

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file compares equal to empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Unlike the helper in the mkpkg test, this one makes no folders, so the parent must already
    // exist.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every path below root (folders end with "/"), for comparing trees.
QStringList tree(const QString& root)
{
    QStringList paths;
    // Hidden and System bring in dotfiles and dangling links. Without FollowSymlinks the iterator
    // does not descend into a linked folder, so a link shows as a single entry with no "/", and a
    // write through it shows up under outside instead.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        paths << QDir(root).relativeFilePath(path) + (it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? "/" : "");
    }
    paths.sort();
    return paths;
}

class Fixture {
public:
    Fixture()
    {
        // outside sits beside target, so tests can plant links that point out of target and then
        // check that nothing landed there.
        QDir(dir.path()).mkpath("target");
        QDir(dir.path()).mkpath("outside");
    }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString target() const { return path("target"); }

    QString writePackage(const QVector<package::Entry>& entries, const QString& name = "p.dat")
    {
        // The title is always "t"; if packing fails, an empty file is written in place of a
        // package.
        const auto file = package::packBody(package::serializeBody({ "t", entries }));
        writeFile(path(name), file ? *file : QByteArray());
        return path(name);
    }

    package::ExtractResult extract(Variant variant, const QString& source, const QString& base = QString())
    {
        package::ExtractOptions options;
        options.variant = variant;
        options.source = source;
        // An empty base means the fixture's own target folder.
        options.targetBase = base.isEmpty() ? target() : base;
        return package::extract(options);
    }

    QTemporaryDir dir;
};

} // namespace

class TestPackageExtractor : public QObject {
    Q_OBJECT
private slots:
    void entryTarget_data();
    void entryTarget();
    void variantLayouts_data();
    void variantLayouts();
    void sourceHandling_data();
    void sourceHandling();
    void badEntryLeavesTargetAsItWas_data();
    void badEntryLeavesTargetAsItWas();
    void symlinkAtDestinationIsReplacedNotFollowed();
    void laterDuplicateWinsAndExistingFilesAreReplaced();
    void progress();
};

void TestPackageExtractor::entryTarget_data()
{
    QTest::addColumn<Variant>("variant");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("target"); // empty: refused
    QTest::newRow("theme keeps path") << Variant::Theme << "a/b/c.html" << "a/b/c.html";
    QTest::newRow("theme single") << Variant::Theme << "c.html" << "c.html";
    // Page and Update drop the first component, so "a/b/c.txt" becomes "b/c.txt", while a
    // single-component path such as "single.txt" is kept whole.
    QTest::newRow("page drops top") << Variant::Page << "a/b/c.txt" << "b/c.txt";
    QTest::newRow("update drops top") << Variant::Update << "top/x.bin" << "x.bin";
    QTest::newRow("page single") << Variant::Page << "single.txt" << "single.txt";
    QTest::newRow("dotfile") << Variant::Theme << "a/.hidden" << "a/.hidden";
    QTest::newRow("empty") << Variant::Theme << "" << "";
    QTest::newRow("absolute") << Variant::Theme << "/etc/passwd" << "";
    QTest::newRow("parent") << Variant::Theme << "../x" << "";
    QTest::newRow("parent inside") << Variant::Theme << "a/../../x" << "";
    QTest::newRow("parent after drop") << Variant::Page << "top/../x" << "";
    // "../x" is refused under Page even though dropping its first component would leave a plain
    // "x", so the dropped component is checked too.
    QTest::newRow("parent as top") << Variant::Page << "../x" << "";
    QTest::newRow("trailing parent") << Variant::Theme << "a/.." << "";
    QTest::newRow("dot") << Variant::Theme << "./a" << "";
    // Empty components, a trailing slash and "." are refused outright rather than normalised away,
    // and so are backslashes and drive letters.
    QTest::newRow("empty component") << Variant::Theme << "a//b" << "";
    QTest::newRow("trailing slash") << Variant::Theme << "a/" << "";
    QTest::newRow("backslash") << Variant::Theme << "a\\..\\..\\x" << "";
    QTest::newRow("drive") << Variant::Page << "C:\\Windows\\x" << "";
    QTest::newRow("nul") << Variant::Theme << QString("a") + QChar(0) + "b" << "";
}

void TestPackageExtractor::entryTarget()
{
    QFETCH(Variant, variant);
    QFETCH(QString, path);
    QFETCH(QString, target);
    const auto actual = package::entryTarget(variant, path);
    // value_or turns a refusal into the empty string that the data rows use for it.
    QCOMPARE(actual.value_or(QString()), target);
}

void TestPackageExtractor::variantLayouts_data()
{
    QTest::addColumn<Variant>("variant");
    QTest::addColumn<QString>("base"); // relative to the fixture folder
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("tree"); // below the fixture folder's "x"
    // Theme creates each missing level of the base (x, deep and er), then a and b for the entry; x
    // itself is the listing root and so is not in the list.
    QTest::newRow("theme makes every level") << Variant::Theme << "x/deep/er" << true
                                             << QStringList { "deep/", "deep/er/", "deep/er/a/", "deep/er/a/b/",
                                                    "deep/er/a/b/c.txt" };
    // Page creates the base x when only that last level is missing, and it drops the entry's top
    // "a", leaving b/c.txt. With x/y neither level exists and nothing is made. Update needs the
    // base itself to exist.
    QTest::newRow("page makes one level") << Variant::Page << "x" << true << QStringList { "b/", "b/c.txt" };
    QTest::newRow("page needs the parent") << Variant::Page << "x/y" << false << QStringList {};
    QTest::newRow("update needs the base") << Variant::Update << "x" << false << QStringList {};
}

void TestPackageExtractor::variantLayouts()
{
    QFETCH(Variant, variant);
    QFETCH(QString, base);
    QFETCH(bool, ok);
    QFETCH(QStringList, tree);
    Fixture f;
    const QString source = f.writePackage({ { "a/b/c.txt", "abc" } });
    QCOMPARE(f.extract(variant, source, f.path(base)).ok, ok);
    // A folder that was never made lists as empty, which is what the failing rows expect.
    QCOMPARE(::tree(f.path("x")), tree);
}

void TestPackageExtractor::sourceHandling_data()
{
    QTest::addColumn<Variant>("variant");
    QTest::addColumn<QByteArray>("file"); // empty: a good package
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("sourceKept");
    // Theme keeps its source in every row. Page and Update remove it after a good extraction, and
    // a Page source with a bad digest is removed as well. A 157-byte file, exactly header length
    // with no body, is kept.
    QTest::newRow("theme good") << Variant::Theme << QByteArray() << true << true;
    QTest::newRow("page good") << Variant::Page << QByteArray() << true << false;
    QTest::newRow("update good") << Variant::Update << QByteArray() << true << false;
    QTest::newRow("page bad digest") << Variant::Page << QByteArray(300, 'z') << false << false;
    QTest::newRow("page 157 bytes") << Variant::Page << QByteArray(157, 'z') << false << true;
    QTest::newRow("theme bad digest") << Variant::Theme << QByteArray(300, 'z') << false << true;
}

void TestPackageExtractor::sourceHandling()
{
    QFETCH(Variant, variant);
    QFETCH(QByteArray, file);
    QFETCH(bool, ok);
    QFETCH(bool, sourceKept);
    Fixture f;
    QString source = f.writePackage({ { "top/file.txt", "data" } });
    if (!file.isEmpty())
        writeFile(source, file);
    QCOMPARE(f.extract(variant, source).ok, ok);
    QCOMPARE(QFile::exists(source), sourceKept);
    if (!ok)
        QCOMPARE(tree(f.target()), QStringList());
}

void TestPackageExtractor::badEntryLeavesTargetAsItWas_data()
{
    QTest::addColumn<QVector<package::Entry>>("entries");
    // Each row has a good entry followed by one that must be refused: an unsafe or absolute path,
    // ok.txt needed as both file and folder, a file where the folder keep exists, or a path
    // through the planted link.
    QTest::newRow("unsafe second path") << QVector<package::Entry> { { "top/ok.txt", "1" }, { "../evil", "2" } };
    QTest::newRow("absolute last path") << QVector<package::Entry> { { "top/ok.txt", "1" }, { "/tmp/evil", "2" } };
    QTest::newRow("file then folder of the same name")
        << QVector<package::Entry> { { "top/ok.txt", "1" }, { "top/ok.txt/x", "2" } };
    QTest::newRow("would replace a folder") << QVector<package::Entry> { { "top/ok.txt", "1" }, { "top/keep", "2" } };
    QTest::newRow("through a planted symlink")
        << QVector<package::Entry> { { "top/ok.txt", "1" }, { "top/link/escape.txt", "2" } };
}

void TestPackageExtractor::badEntryLeavesTargetAsItWas()
{
    QFETCH(QVector<package::Entry>, entries);
    Fixture f;
    QDir(f.target()).mkpath("keep");
    writeFile(f.path("target/keep/old.txt"), "old");
    writeFile(f.path("target/ok.txt"), "before");
    QVERIFY(QFile::link(f.path("outside"), f.path("target/link")));
    const QStringList before = tree(f.target());
    // Page drops "top", so top/ok.txt maps onto the existing target/ok.txt, and
    // top/link/escape.txt maps onto a path through the link into outside.
    const package::ExtractResult result = f.extract(Variant::Page, f.writePackage(entries));
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(tree(f.target()), before);
    // The contents are checked apart from the tree, because a rewritten ok.txt would leave the
    // path list unchanged.
    QCOMPARE(readFile(f.path("target/ok.txt")), QByteArray("before"));
    // outside must stay empty, which shows that nothing was written through target/link.
    QCOMPARE(tree(f.path("outside")), QStringList());
}

void TestPackageExtractor::symlinkAtDestinationIsReplacedNotFollowed()
{
    Fixture f;
    writeFile(f.path("outside/secret.txt"), "secret");
    // target/c.txt starts as a link to a file outside the target.
    QVERIFY(QFile::link(f.path("outside/secret.txt"), f.path("target/c.txt")));
    QVERIFY(f.extract(Variant::Theme, f.writePackage({ { "c.txt", "new" } })).ok);
    // Writing through the link would have changed secret.txt; instead, the link itself must be
    // replaced by a regular file.
    QCOMPARE(readFile(f.path("outside/secret.txt")), QByteArray("secret"));
    QVERIFY(!QFileInfo(f.path("target/c.txt")).isSymLink());
    QCOMPARE(readFile(f.path("target/c.txt")), QByteArray("new"));
}

void TestPackageExtractor::laterDuplicateWinsAndExistingFilesAreReplaced()
{
    Fixture f;
    // The old content is longer than "second", so the exact comparison below also catches a file
    // overwritten in place without truncation.
    writeFile(f.path("target/a.txt"), "a much longer old content");
    const package::ExtractResult result = f.extract(
        Variant::Theme, f.writePackage({ { "a.txt", "first" }, { "b/c.txt", "c" }, { "a.txt", "second" } }));
    QVERIFY(result.ok);
    // written lists every entry in package order, so the duplicate a.txt appears twice.
    QCOMPARE(result.written, (QStringList { "a.txt", "b/c.txt", "a.txt" }));
    QCOMPARE(readFile(f.path("target/a.txt")), QByteArray("second"));
    QCOMPARE(tree(f.target()), (QStringList { "a.txt", "b/", "b/c.txt" })); // no staging folder left behind
}

void TestPackageExtractor::progress()
{
    Fixture f;
    package::ExtractOptions options;
    // Entry sizes are 2, 0 and 3 bytes, and one callback is expected per entry, the empty one
    // included. bytesDone is 2 after the first entry and 2 + 0 + 3 = 5 after the last, out of a
    // total of 5.
    options.source = f.writePackage({ { "a", "12" }, { "b", "" }, { "c", "345" } });
    options.targetBase = f.target();
    QVector<package::Progress> seen;
    options.progress = [&seen](const package::Progress& p) { seen.append(p); };
    QVERIFY(package::extract(options).ok);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.last().entriesDone, 3);
    QCOMPARE(seen.last().entryCount, 3);
    QCOMPARE(seen[0].bytesDone, quint64(2));
    QCOMPARE(seen.last().bytesDone, quint64(5));
    QCOMPARE(seen.last().bytesTotal, quint64(5));
}

QTEST_GUILESS_MAIN(TestPackageExtractor)
#include "tst_package_extractor.moc"
