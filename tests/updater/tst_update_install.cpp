// Installing an unpacked update: everything or nothing.
#include "update_install.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each test function works in the same temporary folder, which init() rebuilds, so the two helpers
// below read and write paths relative to it.
class TestUpdateInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Creates any missing parent folders first, so a path such as "update/plugins/new.so" can be
    // written in one call. A failed open ends only this helper, because QVERIFY returns from the
    // function it is in.
    void write(const char* relative, const QByteArray& data)
    {
        const QString path = m_dir.filePath(QString::fromUtf8(relative));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    QByteArray read(const char* relative)
    {
        QFile file(m_dir.filePath(QString::fromUtf8(relative)));
        // A missing file reads as "<missing>", so a comparison with the expected contents fails
        // and shows the difference instead of comparing empty to empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void init()
    {
        // Wiped and recreated before every test, so files from an earlier test (such as "zz" or a
        // leftover "update" folder) cannot affect the next one.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        write("tessavine", "old client");
        write("theme.pak", "old pages");
        write("keep.txt", "untouched");
    }

    void replacesAndAdds()
    {
        write("update/tessavine", "new client");
        write("update/plugins/new.so", "added");
        // Files under "update" replace or add to files at the same relative path. Files without a
        // counterpart there, such as "theme.pak" and "keep.txt", must stay as they were.
        const InstallResult result = installUpdate(m_dir.path());
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(read("tessavine"), QByteArray("new client"));
        QCOMPARE(read("plugins/new.so"), QByteArray("added"));
        QCOMPARE(read("theme.pak"), QByteArray("old pages"));
        QCOMPARE(read("keep.txt"), QByteArray("untouched"));
        // After a success the applied file is gone from "update", and neither the staging nor the
        // backup folder is left behind.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("update/tessavine"))));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral(".update-staging"))));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral(".update-backup"))));
    }

    void failureLeavesTheOldInstall()
    {
        // "theme.pak" goes in first; "zz/x" cannot, since "zz" is a file, so "theme.pak" is put back.
        write("zz", "a file");
        write("update/tessavine", "new client");
        write("update/theme.pak", "new pages");
        write("update/zz/x", "cannot land");
        const InstallResult result = installUpdate(m_dir.path());
        QVERIFY(!result.ok);
        // The rollback covers "tessavine" too, not only the file that was already replaced.
        QCOMPARE(read("tessavine"), QByteArray("old client"));
        QCOMPARE(read("theme.pak"), QByteArray("old pages"));
        QCOMPARE(read("zz"), QByteArray("a file"));
        QCOMPARE(read("update/theme.pak"), QByteArray("new pages")); // still there for another try
    }

    void emptyUpdateFails()
    {
        // There is no "update" folder at all here, and that alone makes the install fail without
        // touching the installed files.
        QVERIFY(!installUpdate(m_dir.path()).ok);
        QCOMPARE(read("tessavine"), QByteArray("old client"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateInstall)
#include "tst_update_install.moc"
