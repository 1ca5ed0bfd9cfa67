// The dialog commands through a scripted dialog, and the macro files they save and load.
#include "files_fixture.h"
#include "platform/fake/fake_file_dialogs.h"
#include "window/files/dialog_commands.h"
#include "window/files/macro_file.h"

#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>

using Method = void (DialogCommands::*)(const QJsonObject&, ReplyFn);
// Registers the member pointer type so dialogs_data can store commands in a QTest column and
// dialogs can fetch them back.
Q_DECLARE_METATYPE(Method)

class TestDialogCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<FilesFixture> m_fx;
    // Scripted dialogs: each queued answer is used by one dialog, shown() records every dialog
    // shown, and a dialog with nothing queued acts as cancelled, which saveFailures relies on.
    FakeFileDialogs m_dialogs;
    // Passed as the parent of every dialog; dialogs checks that a parent reached the dialog.
    QWidget m_window;
    std::unique_ptr<DialogCommands> m_commands;

    // Calls one command through its member pointer and returns every (success, text) reply sent
    // before the call returned; an empty result means the command stayed silent.
    QVector<QPair<bool, QString>> run(Method method, const QJsonObject& request = {})
    {
        Replies replies;
        (m_commands.get()->*method)(request, replies.fn());
        return replies.answers;
    }
    // SaveCommand takes the macro text from the CommandString member.
    static QJsonObject saveRequest(const QString& text)
    {
        return QJsonObject { { QStringLiteral("CommandString"), text } };
    }

private slots:
    // Runs before every test function and every data row, so queued answers, shown records and
    // files from one case never reach the next.
    void init()
    {
        m_fx = std::make_unique<FilesFixture>();
        m_dialogs = FakeFileDialogs();
        m_commands = std::make_unique<DialogCommands>(m_dialogs, &m_window, QStringLiteral("/home/u"));
    }

    // Each row gives a command, whether a save dialog is expected, its caption, starting folder
    // and filter, and whether a cancel gets a reply; the folder is the home passed in init plus
    // Documents.
    void dialogs_data()
    {
        QTest::addColumn<Method>("method");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("repliesOnCancel");

        QTest::newRow("saveFileDialog") << &DialogCommands::saveFileDialog << true << "保存为"
                                        << "/home/u/Documents"
                                        << "pfd文件(*.pfd)" << true;
        QTest::newRow("OpenFileDialog") << &DialogCommands::OpenFileDialog << false << "Open"
                                        << "/home/u/Documents"
                                        << "*" << true;
        QTest::newRow("openFileDialogEx")
            << &DialogCommands::openFileDialogEx << false << "打开" << QString() << QString() << false;
    }
    void dialogs()
    {
        QFETCH(Method, method);
        QFETCH(bool, save);
        QFETCH(QString, caption);
        QFETCH(QString, folder);
        QFETCH(QString, filter);
        QFETCH(bool, repliesOnCancel);

        // The first call takes this answer; the second finds nothing queued and is cancelled.
        m_dialogs.queueAnswer(QStringLiteral("/home/u/Documents/x.pfd"));
        QCOMPARE(run(method),
            (QVector<QPair<bool, QString>> { qMakePair(true, QStringLiteral("/home/u/Documents/x.pfd")) }));
        const FakeFileDialogs::Shown shown = m_dialogs.shown().first();
        QCOMPARE(shown.save, save);
        QCOMPARE(shown.caption, caption);
        QCOMPARE(shown.folder, folder);
        QCOMPARE(shown.filter, filter);
        QVERIFY(shown.hasParent);

        const auto cancelled = run(method);
        if (repliesOnCancel)
            QCOMPARE(
                cancelled, (QVector<QPair<bool, QString>> { qMakePair(false, QStringLiteral("doesn't select file")) }));
        else
            QVERIFY(cancelled.isEmpty());
    }

    // The chosen name m.macro is not used as it is: the text lands in m_游戏宏.macro in its encoded
    // form rather than as raw text, and loading that file gives the text back unchanged.
    void saveThenLoad()
    {
        const QString text = QStringLiteral("KeyDown 游\nDelay 10\n");
        m_dialogs.queueAnswer(m_fx->path("m.macro"));
        QCOMPARE(run(&DialogCommands::SaveCommand, saveRequest(text)),
            (QVector<QPair<bool, QString>> { qMakePair(true, QStringLiteral("SaveCommand Success!")) }));
        QVERIFY(!QFileInfo::exists(m_fx->path("m.macro")));
        const QString saved = m_fx->path("m_游戏宏.macro");
        QCOMPARE(FilesFixture::read(saved), files::encodeMacroFile(text));

        m_dialogs.queueAnswer(saved);
        QCOMPARE(run(&DialogCommands::LoadCommand), (QVector<QPair<bool, QString>> { qMakePair(true, text) }));
        // The save and load dialogs differ in caption and share the macro filter.
        QCOMPARE(m_dialogs.shown().at(0).caption, QStringLiteral("Save"));
        QCOMPARE(m_dialogs.shown().at(0).filter, QStringLiteral("macro(*.macro)"));
        QCOMPARE(m_dialogs.shown().at(1).caption, QStringLiteral("OpenFileDialog"));
        QCOMPARE(m_dialogs.shown().at(1).filter, QStringLiteral("macro(*.macro)"));
    }

    // When the suffixed name already exists it is left alone, and the text goes to the chosen name
    // instead.
    void renameNeverReplaces()
    {
        QVERIFY(FilesFixture::write(m_fx->path("m_游戏宏.macro"), "keep"));
        m_dialogs.queueAnswer(m_fx->path("m.macro"));
        QCOMPARE(run(&DialogCommands::SaveCommand, saveRequest(QStringLiteral("x"))).size(), 1);
        QCOMPARE(FilesFixture::read(m_fx->path("m_游戏宏.macro")), QByteArray("keep"));
        QCOMPARE(FilesFixture::read(m_fx->path("m.macro")), files::encodeMacroFile(QStringLiteral("x")));
    }

    void saveFailures()
    {
        QVERIFY(run(&DialogCommands::SaveCommand, saveRequest(QStringLiteral("x"))).isEmpty()); // cancelled
        QVERIFY(run(&DialogCommands::SaveCommand).isEmpty()); // no text: no dialog either
        // Only the first call showed a dialog; the request without CommandString returned before
        // opening one.
        QCOMPARE(m_dialogs.shown().size(), 1);
        // A folder that does not exist makes the write fail, and the failure is answered rather
        // than passed over in silence.
        m_dialogs.queueAnswer(m_fx->path("missing/m.macro"));
        QCOMPARE(run(&DialogCommands::SaveCommand, saveRequest(QStringLiteral("x"))),
            (QVector<QPair<bool, QString>> { qMakePair(false, QStringLiteral("SaveCommand is failed!")) }));
    }

    void loadFailures_data()
    {
        // Each row is a file the macro decoder must reject; "empty" is a file of zero bytes.
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("bad magic") << QByteArray::fromHex("0a0b0c0e000000045957493d");
        QTest::newRow("truncated") << QByteArray::fromHex("0a0b0c0d000000045957");
        QTest::newRow("huge length") << QByteArray::fromHex("0a0b0c0dfffffff0");
        QTest::newRow("empty") << QByteArray();
    }
    void loadFailures()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(FilesFixture::write(m_fx->path("bad.macro"), contents));
        m_dialogs.queueAnswer(m_fx->path("bad.macro"));
        QCOMPARE(run(&DialogCommands::LoadCommand),
            (QVector<QPair<bool, QString>> { qMakePair(false, QStringLiteral("LoadCommand file failed!")) }));
    }

    // What is chosen is read only when it is a regular file: a FIFO would block the client, a device never end.
    void loadRefusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("FIFO") << "FIFO";
        QTest::newRow("endless device") << "/dev/zero";
        QTest::newRow("folder") << "FOLDER";
    }
    // The FIFO is made here, inside the fixture that init built for this row, so mkfifo finds the
    // name free; FOLDER is replaced by the fixture's tmp path.
    void loadRefusesWhatIsNotAFile()
    {
        QFETCH(QString, chosen);
        if (chosen == QLatin1String("FIFO")) {
            chosen = m_fx->path("fifo.macro");
            QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
        } else if (chosen == QLatin1String("FOLDER")) {
            chosen = m_fx->path("tmp");
        }
        m_dialogs.queueAnswer(chosen);
        QCOMPARE(run(&DialogCommands::LoadCommand),
            (QVector<QPair<bool, QString>> { qMakePair(false, QStringLiteral("LoadCommand file failed!")) }));
    }

    void loadCancelledOrMissing()
    {
        // With nothing queued the load is cancelled and no reply is sent.
        QVERIFY(run(&DialogCommands::LoadCommand).isEmpty());
        m_dialogs.queueAnswer(m_fx->path("none.macro"));
        // A chosen file that does not exist is answered as a failure; value(0) yields an empty
        // pair if nothing came back, so the comparison fails instead of reading past the end.
        QCOMPARE(run(&DialogCommands::LoadCommand).value(0).second, QStringLiteral("LoadCommand file failed!"));
    }
};

// QTEST_MAIN creates a full QApplication, which the QWidget member used as the dialogs' parent
// needs.
QTEST_MAIN(TestDialogCommands)
#include "tst_dialog_commands.moc"
