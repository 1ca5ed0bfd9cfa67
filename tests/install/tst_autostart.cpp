// The "start with the desktop" switch: the autostart entry it writes and removes.
#include "install/autostart_commands.h"
#include "install/autostart_entry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Answer {
    bool success = false;
    QString text;
    int calls = 0;
};

ReplyFn recorder(Answer& answer)
{
    // The reply is captured by reference and overwrites the previous answer while counting every
    // call. The test reads the answer right after each StartWithDesktop call, so it expects the
    // reply before that call returns and the Answer to outlive it.
    return [&answer](bool success, const QString& text) {
        answer.success = success;
        answer.text = text;
        ++answer.calls;
    };
}

// An empty value is passed below to ask without choosing either state. A request with no "Enable"
// key at all is built inline as an empty object.
QJsonObject enable(const QString& value)
{
    return QJsonObject { { QStringLiteral("FuncName"), QStringLiteral("StartWithDesktop") },
        { QStringLiteral("Enable"), value } };
}

} // namespace

class TestAutostart : public QObject {
    Q_OBJECT
private slots:
    // Each row is an input path and the Exec text expected for it. A space wraps the path in
    // double quotes. Inside quotes, "$" and '"' each get two backslashes before them, which is
    // four in the C++ literal. A lone "%" is doubled, so "/o/100%" becomes "/o/100%%" and is not
    // read as a field code.
    void execQuoting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/tessavine" << "/usr/bin/tessavine";
        QTest::newRow("space") << "/opt/my apps/tessavine" << "\"/opt/my apps/tessavine\"";
        QTest::newRow("dollar and quote") << "/o/a$b\"c" << "\"/o/a\\\\$b\\\\\"c\"";
        QTest::newRow("percent is no field code") << "/o/100%" << "/o/100%%";
    }
    void execQuoting()
    {
        QFETCH(QString, argument);
        QTEST(desktopExecArgument(argument), "exec");
    }

    // One entry goes through read, enable, enable again, read, disable and disable again. That
    // makes six replies, and the last one removes an entry that is already gone.
    void switchWritesAndRemovesTheEntry()
    {
        QTemporaryDir config;
        const AutostartEntry entry(config.path(), QStringLiteral("/usr/bin/tessavine"));
        AutostartCommands commands(entry);
        CommandDispatcher dispatcher;
        commands.registerWith(dispatcher);
        QVERIFY(dispatcher.hasHandler(QStringLiteral("StartWithDesktop")));

        Answer answer;
        // An empty "Enable" value only reads the state, which is "0" while no entry file exists.
        commands.StartWithDesktop(enable(QString()), recorder(answer));
        QCOMPARE(answer.text, QStringLiteral("0"));

        commands.StartWithDesktop(enable(QStringLiteral("1")), recorder(answer));
        QVERIFY(answer.success);
        QCOMPARE(answer.text, QStringLiteral("1"));
        // The entry is expected at autostart/tessavine.desktop under the folder given to
        // AutostartEntry.
        QFile file(config.filePath(QStringLiteral("autostart/tessavine.desktop")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        QVERIFY(text.startsWith(QLatin1String("[Desktop Entry]\n")));
        QVERIFY2(text.contains(QLatin1String("\nExec=/usr/bin/tessavine -autostart\n")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("\nType=Application\n")));

        // Asking again is harmless; asking without "Enable" only reads the state.
        commands.StartWithDesktop(enable(QStringLiteral("1")), recorder(answer));
        QCOMPARE(answer.text, QStringLiteral("1"));
        commands.StartWithDesktop(QJsonObject {}, recorder(answer));
        QCOMPARE(answer.text, QStringLiteral("1"));

        commands.StartWithDesktop(enable(QStringLiteral("0")), recorder(answer));
        QVERIFY(answer.success);
        QCOMPARE(answer.text, QStringLiteral("0"));
        // exists() checks the path on disk, so the closed QFile still shows that the entry was
        // removed.
        QVERIFY(!file.exists());
        commands.StartWithDesktop(enable(QStringLiteral("0")), recorder(answer));
        QVERIFY(answer.success);
        QCOMPARE(answer.calls, 6);
    }

    void unwritableFolderFails()
    {
        QTemporaryDir config;
        // A plain file named "autostart" takes the place of the folder, so the entry cannot be
        // created under it.
        QFile blocker(config.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        const AutostartEntry entry(config.path(), QStringLiteral("/usr/bin/tessavine"));
        AutostartCommands commands(entry);
        Answer answer;
        commands.StartWithDesktop(enable(QStringLiteral("1")), recorder(answer));
        QVERIFY(!answer.success);
        QCOMPARE(answer.text, QStringLiteral("StartWithDesktop failed"));
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
