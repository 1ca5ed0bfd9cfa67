// Where page-named paths may land: below their folder and nowhere else.
#include "window/files/base_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Builds one temporary tree for all rows, a base folder with a sub folder beside a sibling called
// outside, and checks each path given to resolveUnder against it; m_root deletes the tree when the
// test object is destroyed.
class TestBasePath : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Absolute path of the base folder, joined from m_root and not made canonical.
    QString m_base;

private slots:
    // Runs once before all rows, so each link is made only once; QFile::link returns false if the
    // link name is already taken.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("base/sub"));
        QDir(m_root.path()).mkpath(QStringLiteral("outside"));
        m_base = m_root.filePath(QStringLiteral("base"));
        QVERIFY(QFile::link(m_root.filePath(QStringLiteral("outside")), m_base + QStringLiteral("/out")));
        QVERIFY(QFile::link(m_base + QStringLiteral("/sub"), m_base + QStringLiteral("/in")));
        // The link target is never created, so this link points at nothing.
        QVERIFY(QFile::link(m_root.filePath(QStringLiteral("missing")), m_base + QStringLiteral("/dangling")));
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), m_base + QStringLiteral("/host.xml")));
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected"); // below base; empty: refused

        QTest::newRow("file") << "a.xml"
                              << "a.xml";
        // A path whose folders do not exist yet is still accepted; only where it would land
        // matters.
        QTest::newRow("nested, not yet there") << "x/y/a.xml"
                                               << "x/y/a.xml";
        QTest::newRow("dot and double slash") << "./sub//a.xml"
                                              << "sub/a.xml";
        // The link name stays in the result: the expected value is base/in/a.xml, not
        // base/sub/a.xml.
        QTest::newRow("link inside base") << "in/a.xml"
                                          << "in/a.xml";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only dots") << "./."
                                   << "";
        QTest::newRow("parent") << "../outside/a.xml"
                                << "";
        QTest::newRow("parent after descending") << "sub/../../outside/a.xml"
                                                 << "";
        // Any ".." is refused, even when, as here, it would end back inside base at base/a.xml.
        QTest::newRow("parent that stays inside") << "sub/../a.xml"
                                                  << "";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "";
        QTest::newRow("backslash") << "..\\outside\\a.xml"
                                   << "";
        QTest::newRow("folder link out") << "out/a.xml"
                                         << "";
        QTest::newRow("file link out") << "host.xml"
                                       << "";
        // Unlike the missing folders above, a link that points at nothing is refused.
        QTest::newRow("dangling link") << "dangling"
                                       << "";
    }
    void resolve()
    {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        const std::optional<QString> path = files::resolveUnder(m_base, relative);
        if (expected.isEmpty()) {
            // If a path is wrongly accepted, the message shows it; value_or gives an empty string
            // when nothing came back.
            QVERIFY2(!path, qPrintable(path.value_or(QString())));
            return;
        }
        QVERIFY(path);
        // The base is compared in its canonical form, so a link in the temporary folder's own path
        // does not break the match; for "./sub//a.xml" the expected path is
        // canonicalFolder(m_base) + "/sub/a.xml".
        QCOMPARE(*path, files::canonicalFolder(m_base) + QLatin1Char('/') + expected);
    }
};

// Only a QCoreApplication is needed, since nothing here shows a window.
QTEST_GUILESS_MAIN(TestBasePath)
#include "tst_base_path.moc"
