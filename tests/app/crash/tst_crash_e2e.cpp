// tessavine --crash-for-test: the client dies of a segmentation fault, leaves
// a dump in its private crash folder and starts the reporter, whose report
// (read through the shipped stack walker and the build's symbols) names the
// crashing function.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

bool copyTree(const QString& from, const QString& to)
{
    if (QFileInfo(from).isDir()) {
        if (!QDir().mkpath(to))
            return false;
        for (const QString& name : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (!copyTree(from + '/' + name, to + '/' + name))
                return false;
        }
        return true;
    }
    return QFile::copy(from, to);
}

// The package's layout under prefix, made of this build's files: PREFIX/bin/tessavine, its data in
// PREFIX/share/tessavine, the reporter, the stack walker and the symbols in PREFIX/lib/tessavine.
bool installInto(const QString& bin, const QString& prefix)
{
    const QString lib = prefix + "/lib/tessavine", share = prefix + "/share/tessavine";
    if (!QDir().mkpath(prefix + "/bin") || !QDir().mkpath(lib) || !QDir().mkpath(share))
        return false;
    bool ok = copyTree(bin + "/tessavine", prefix + "/bin/tessavine");
    for (const char* name : { "theme.pak", "theme.dat" })
        ok = ok && copyTree(bin + '/' + name, share + '/' + name);
    for (const char* name : { "libUsbInterface.so", "tessavine-crash-reporter", "minidump_stackwalk", "symbols" })
        ok = ok && copyTree(bin + '/' + name, lib + '/' + name);
    return ok;
}

} // namespace

class TestCrashE2e : public QObject {
    Q_OBJECT
private slots:
    void crashLeavesDumpAndReport_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("depth"); // bytes of folders the installation sits below
        QTest::newRow("build folder") << false << 0;
        QTest::newRow("installed layout") << true << 0;
        // Each line of the process's memory map names the file mapped: the dump is written whatever its length.
        QTest::newRow("installed below a 600-byte folder") << true << 600;
    }

    void crashLeavesDumpAndReport()
    {
        QFETCH(bool, installed);
        QFETCH(int, depth);
        const QString bin = qEnvironmentVariable("TESSAVINE_BIN_DIR");
        if (!QFileInfo(bin + QStringLiteral("/minidump_stackwalk")).isExecutable())
            QSKIP("this build has no Breakpad (scripts/install-deps builds it)");
        QTemporaryDir dir;
        QString client = bin + QStringLiteral("/tessavine");
        QString prefix = dir.filePath(QStringLiteral("usr"));
        while (prefix.size() < depth)
            prefix += QLatin1Char('/') + QString(100, QLatin1Char('d'));
        if (installed) {
            QVERIFY(installInto(bin, prefix));
            client = prefix + QStringLiteral("/bin/tessavine");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME" })
            env.insert(QString::fromLatin1(name), dir.filePath(QString::fromLatin1(name).toLower()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(env);
        // An installed client keeps its files in the XDG folders; a build folder's go where --app-dir says.
        process.start(client,
            installed ? QStringList { QStringLiteral("--crash-for-test") }
                      : QStringList { QStringLiteral("--app-dir"), dir.path(), QStringLiteral("--crash-for-test") });
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);

        const QDir crashes(dir.filePath(QStringLiteral("xdg_state_home/tessavine/crashes")));
        QCOMPARE(QFileInfo(crashes.path()).permissions() & 0x0777,
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        const QStringList dumps = crashes.entryList({ QStringLiteral("*.dmp") }, QDir::Files);
        QCOMPARE(dumps.size(), 1);
        // The reporter runs on after the client is gone.
        const QString report = crashes.filePath(dumps.first().chopped(4) + QStringLiteral(".txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(report), 60000);
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("Signal: SIGSEGV")), qPrintable(text));
        QVERIFY2(text.contains(crashes.filePath(dumps.first())), qPrintable(text));
        // A module whose path is longer than a file name may be is left unnamed in the dump.
        if (depth > 0)
            return;
        // Named through the symbols: the reporter found the stack walker and the symbol store.
        QVERIFY2(text.contains(QStringLiteral("crashForTest")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Note:")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestCrashE2e)
#include "tst_crash_e2e.moc"
