// tessavine --crash-for-test: the client dies of a segmentation fault, leaves
// a dump in its private crash folder and starts the reporter, whose report
// (read through the shipped stack walker and the build's symbols) names the
// crashing function.
#include <QDir>
#include <QProcess>
#include <QtTest>

class TestCrashE2e : public QObject {
    Q_OBJECT
private slots:
    void crashLeavesDumpAndReport()
    {
        const QString bin = qEnvironmentVariable("TESSAVINE_BIN_DIR");
        if (!QFileInfo(bin + QStringLiteral("/minidump_stackwalk")).isExecutable())
            QSKIP("this build has no Breakpad (scripts/install-deps builds it)");
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(bin + QStringLiteral("/tessavine"),
            { QStringLiteral("--app-dir"), dir.path(), QStringLiteral("--crash-for-test") });
        QVERIFY(client.waitForFinished(60000));
        QCOMPARE(client.exitStatus(), QProcess::CrashExit);

        const QDir crashes(dir.filePath(QStringLiteral("state/tessavine/crashes")));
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
        QVERIFY2(text.contains(QStringLiteral("crashForTest")), qPrintable(text));
        QVERIFY2(text.contains(crashes.filePath(dumps.first())), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestCrashE2e)
#include "tst_crash_e2e.moc"
