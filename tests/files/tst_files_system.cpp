// The file and update commands end to end, through the scripting console.
#include "support/console_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestFilesSystem : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString bin(const char* name)
    {
        // Built programs and data files are looked up by name in the folder named by the
        // TESSAVINE_BIN_DIR environment variable.
        return QDir(qEnvironmentVariable("TESSAVINE_BIN_DIR")).filePath(QString::fromUtf8(name));
    }
    QString path(const char* relative) const { return m_dir.filePath(QString::fromUtf8(relative)); }
    // Creates any missing parent folders first, and returns true only when the file opened and
    // every byte was written.
    static bool write(const QString& file, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
    }
    // A missing or unreadable file reads as empty, so callers cannot tell it apart from an empty
    // file.
    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // A console on the application folder "app", with "tmp" as the temporary folder.
    std::unique_ptr<QProcess> startConsole()
    {
        support::ConsoleOptions options;
        options.appDir = path("app");
        options.tempDir = path("tmp");
        return support::startConsole(options);
    }
    static bool waitForOutput(QProcess& console, QByteArray& output, const QByteArray& text)
    {
        return support::waitForOutput(console, output, text);
    }

    // Packs the src tree into app/update/client.pkg with the mkpkg tool, with src/top/newfile
    // holding contents. A nonzero exit from the tool records a failure.
    void packUpdate(const QByteArray& contents)
    {
        QVERIFY(write(path("src/top/newfile"), contents));
        QCOMPARE(QProcess::execute(bin("mkpkg"), { path("app/update/client.pkg"), path("src") }), 0);
    }

private slots:
    void init()
    {
        // Empties the temporary folder and then rebuilds tmp and app/update, so no file from an
        // earlier test is left behind.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(path("tmp"));
        QDir().mkpath(path("app/update"));
        QVERIFY(QFile::copy(bin("theme.dat"), path("app/theme.dat")));
        QVERIFY(QFile::copy(bin("Updater"), path("app/Updater")));
    }

    void profileFilesAreReadFromTheTemporaryFolder()
    {
        auto console = startConsole();
        QVERIFY(console);
        // Input is closed after this one line, so the console ends on its own. Its only reply is
        // request 1, with empty text.
        console->write("{\"FuncName\":\"ReadFileToStr\",\"FilePath\":\"readme.xml\",\"Xpath\":\"/Root/@Version\"}\n");
        console->closeWriteChannel();
        QVERIFY(console->waitForFinished(20000));
        const QByteArray output = console->readAllStandardOutput();
        QVERIFY2(output.contains("{\"request\":1,\"reply\":\"success\",\"code\":0,\"text\":\"\"}"), output.constData());
    }

    // A changed page file stays in memory until one of the write-back commands.
    void writeBackTriggers_data()
    {
        QTest::addColumn<QByteArray>("trigger");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("savexml")
            << QByteArray("{\"FuncName\":\"savexml\"}")
            << QByteArray("{\"request\":2,\"reply\":\"success\",\"code\":0,\"text\":\"save xml success\"}");
        QTest::newRow("CloseX") << QByteArray("{\"FuncName\":\"CloseX\"}")
                                << QByteArray(
                                       "{\"request\":2,\"reply\":\"success\",\"code\":0,\"text\":\"CloseX sucess\"}");
        QTest::newRow("CloseApp")
            << QByteArray("{\"FuncName\":\"CloseApp\"}")
            << QByteArray("{\"request\":2,\"reply\":\"success\",\"code\":0,\"text\":\"modify conf sucess\"}");
    }
    void writeBackTriggers()
    {
        QFETCH(QByteArray, trigger);
        QFETCH(QByteArray, reply);
        QVERIFY(write(path("app/p.xml"), "<old/>"));
        auto console = startConsole();
        QVERIFY(console);
        // This is request 1, so the trigger written next becomes request 2, which is the number
        // the expected replies carry.
        console->write("{\"FuncName\":\"ModifyFileFromStr\",\"FilePath\":\"p.xml\",\"ContentStr\":\"<new/>\"}\n");
        QByteArray output;
        QVERIFY(waitForOutput(*console, output, "ModifyFileFromStr success"));
        // Right after the modify reply, the file on disk still holds the old content.
        QCOMPARE(read(path("app/p.xml")), QByteArray("<old/>"));
        console->write(trigger + '\n');
        QVERIFY2(waitForOutput(*console, output, reply), output.constData());
        // The write-back stores the document formatted: a plain declaration is added and the
        // element is printed as <new />.
        QCOMPARE(read(path("app/p.xml")), QByteArray("<?xml version=\"1.0\"?>\n<new />\n"));
        console->closeWriteChannel();
        QVERIFY(console->waitForFinished(20000));
    }

    void updateInstallsAndEndsTheClient()
    {
        packUpdate("new file");
        auto console = startConsole();
        console->write("{\"FuncName\":\"ExecuteUpdateClient\",\"FilePath\":\"client.pkg\"}\n");
        // The client ends by itself, its input still open.
        QVERIFY(console->waitForFinished(20000));
        QCOMPARE(console->exitCode(), 0);
        const QByteArray output = console->readAllStandardOutput();
        // 60 is the progress sent for a good package, which the console reports before it ends.
        QVERIFY2(output.contains("{\"event\":\"RefreshUpdateState\",\"args\":[\"60\"]}"), output.constData());
        // Only an updater started with "--Upgrade" installs anything.
        QTRY_COMPARE_WITH_TIMEOUT(read(path("app/newfile")), QByteArray("new file"), 20000);
    }

    void corruptUpdateKeepsTheClientRunning()
    {
        packUpdate("new file");
        // Flipping the last byte with XOR 0x55 always changes it, because 0x55 is nonzero, so the
        // package no longer matches what mkpkg wrote.
        QByteArray package = read(path("app/update/client.pkg"));
        package[package.size() - 1] = char(package.at(package.size() - 1) ^ 0x55);
        QVERIFY(write(path("app/update/client.pkg"), package));
        auto console = startConsole();
        // Two requests go in one write. A reply to the second, request 2, shows that the console
        // still reads its input after the failed update.
        console->write("{\"FuncName\":\"ExecuteUpdateClient\",\"FilePath\":\"client.pkg\"}\n"
                       "{\"FuncName\":\"OpenUrl\",\"Url\":\"file:///etc/passwd\"}\n");
        QByteArray output;
        QVERIFY(waitForOutput(*console, output, "\"request\":2"));
        // -1 is the progress sent when the update fails.
        QVERIFY2(output.contains("{\"event\":\"RefreshUpdateState\",\"args\":[\"-1\"]}"), output.constData());
        QCOMPARE(console->state(), QProcess::Running);
        console->closeWriteChannel();
        QVERIFY(console->waitForFinished(20000));
        // Nothing from the corrupt package was installed.
        QVERIFY(!QFileInfo::exists(path("app/newfile")));
    }
};

QTEST_GUILESS_MAIN(TestFilesSystem)
#include "tst_files_system.moc"
