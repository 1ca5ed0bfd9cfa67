// The executable's command line: help, version, the doctor and refused options.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

    // "@FOLDER@" in an argument is the test's own temporary folder.
    QStringList placed(QStringList arguments) const
    {
        arguments.replaceInStrings(QStringLiteral("@FOLDER@"), m_folder.path());
        return arguments;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QCOMPARE(::mkfifo(QFile::encodeName(m_folder.filePath(QStringLiteral("lab.fifo"))).constData(), 0600), 0);
    }

    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // the start of standard output
        QTest::addColumn<QString>("err"); // part of standard error
        QTest::newRow("--help") << QStringList { "--help" } << 0 << "Usage: tessavine [OPTION]..." << "";
        QTest::newRow("--version") << QStringList { "--version" } << 0 << "tessavine " << "";
        QTest::newRow("unknown option") << QStringList { "--frobnicate" } << 2 << ""
                                        << "tessavine: unknown option '--frobnicate'\nTry 'tessavine --help'";
        QTest::newRow("stray argument") << QStringList { "--headless", "x" } << 2 << ""
                                        << "unexpected argument 'x'";
        QTest::newRow("value missing") << QStringList { "--app-dir" } << 2 << "" << "--app-dir needs a value";
        // No display here, so the doctor finds a problem and says so on its display line.
        QTest::newRow("--doctor without a display") << QStringList { "--doctor" } << 1 << "[" << "";
        // A lab nobody can read whole is said at once, not waited on (a FIFO) or read for ever (a device).
        const QStringList lab { "--headless", "--app-dir", "@FOLDER@/app", "--lab" };
        QTest::newRow("--lab FIFO") << lab + QStringList { "@FOLDER@/lab.fifo" } << 1 << ""
                                    << "tessavine: cannot use the device lab @FOLDER@/lab.fifo: not a regular file";
        QTest::newRow("--lab /dev/zero") << lab + QStringList { "/dev/zero" } << 1 << ""
                                         << "tessavine: cannot use the device lab /dev/zero: not a regular file";
    }
    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QFETCH(QString, err);
        arguments = placed(arguments);
        err = placed({ err }).constFirst();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("TESSAVINE_BIN_DIR") + QStringLiteral("/tessavine"), arguments);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(out.isEmpty() || output.startsWith(out), qPrintable(output));
        QVERIFY2(err.isEmpty() || errors.contains(err), qPrintable(errors));
        QTEST(process.exitCode(), "exitCode");
        if (arguments == QStringList { QStringLiteral("--doctor") })
            QVERIFY2(output.contains(QLatin1String("[problem] display: no display")), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
