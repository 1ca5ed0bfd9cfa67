// A page file is replaced whole or not at all, even when the writer is killed mid-write.
#include "window/files/xpath_print.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestKillDuringWrite : public QObject {
    Q_OBJECT

private slots:
    void everyKillLeavesAWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.xml"));
        const QString writer = qEnvironmentVariable("ATOMIC_WRITER");
        QVERIFY(QFile::exists(writer));
        files::XpathLimits limits;
        for (int kill = 0; kill < 30; ++kill) {
            QProcess process;
            process.start(writer, { path });
            QVERIFY(process.waitForStarted());
            // Let it finish a varying number of files; the kill then lands somewhere in the next one.
            const int lines = 1 + kill % 3;
            int seen = 0;
            while (seen < lines && process.waitForReadyRead(10000)) {
                while (process.canReadLine()) {
                    process.readLine();
                    ++seen;
                }
            }
            QCOMPARE(seen >= lines, true);
            process.kill();
            QVERIFY(process.waitForFinished());

            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray contents = file.readAll();
            QVERIFY2(files::printSelection(contents, QStringLiteral("/R/Item[1]/@Name"), limits).has_value(),
                qPrintable(QStringLiteral("torn file after kill %1: %2 bytes").arg(kill).arg(contents.size())));
        }
    }
};

QTEST_GUILESS_MAIN(TestKillDuringWrite)
#include "tst_kill_during_write.moc"
