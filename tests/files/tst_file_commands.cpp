// The page-file commands: the cache, the write-back and the XPath budget.
#include "files_fixture.h"
#include "platform/fake/fake_mouse_hook.h"
#include "window/files/file_commands.h"

#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// Each test function and row gets a fresh fixture and a FileCommands that reads page files from
// tmp, writes them to app and gives each XPath query 300 ms.
class TestFileCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<FilesFixture> m_fx;
    // Handed to m_commands; mouseTracks builds its own hook and commands instead.
    FakeMouseHook m_hook;
    std::unique_ptr<FileCommands> m_commands;

    // Builds a request object from name/value pairs; a repeated name keeps the last value, since
    // QJsonObject::insert replaces it.
    static QJsonObject request(std::initializer_list<QPair<QString, QJsonValue>> members)
    {
        QJsonObject object;
        for (const auto& member : members)
            object.insert(member.first, member.second);
        return object;
    }
    static QPair<QString, QJsonValue> m(const char* name, const QString& value)
    {
        return qMakePair(QString::fromUtf8(name), QJsonValue(value));
    }

    // ReadFileToStr may answer later, so this waits up to five seconds while processing events; if
    // nothing arrives it returns a "no reply" pair that no command sends, so the comparison fails
    // visibly.
    QPair<bool, QString> readFile(const QString& path, const QString& xpath)
    {
        Replies replies;
        m_commands->ReadFileToStr(request({ m("FilePath", path), m("Xpath", xpath) }), replies.fn());
        if (!QTest::qWaitFor([&replies] { return !replies.answers.isEmpty(); }, 5000))
            return qMakePair(false, QStringLiteral("no reply"));
        return replies.answers.first();
    }
    // The reply is read at once without waiting; no reply gives the same "no reply" pair.
    QPair<bool, QString> modify(const QString& path, const QString& content)
    {
        Replies replies;
        m_commands->ModifyFileFromStr(request({ m("FilePath", path), m("ContentStr", content) }), replies.fn());
        return replies.answers.value(0, qMakePair(false, QStringLiteral("no reply")));
    }
    // Sends an empty request; an empty result means savexml stayed silent.
    QVector<QPair<bool, QString>> savexml()
    {
        Replies replies;
        m_commands->savexml({}, replies.fn());
        return replies.answers;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<FilesFixture>();
        FileCommands::Options options;
        options.readFolder = m_fx->path("tmp");
        options.writeFolder = m_fx->path("app");
        options.xpathBudgetMs = 300;
        m_commands = std::make_unique<FileCommands>(options, m_hook);
    }
    // The commands are destroyed before the fixture that holds the folders they point at.
    void cleanup()
    {
        m_commands.reset();
        m_fx.reset();
    }

    // The second read returns the old content although the file changed on disk, because a file
    // once read is cached for the life of the FileCommands; the reply is the matched node
    // serialized with a trailing newline.
    void readIsCachedForTheRun()
    {
        QVERIFY(FilesFixture::write(m_fx->path("tmp/p.xml"), "<R><A>1</A></R>"));
        QCOMPARE(
            readFile(QStringLiteral("p.xml"), QStringLiteral("/R/A")), qMakePair(true, QStringLiteral("<A>1</A>\n")));
        QVERIFY(FilesFixture::write(m_fx->path("tmp/p.xml"), "<R><A>2</A></R>"));
        QCOMPARE(
            readFile(QStringLiteral("p.xml"), QStringLiteral("/R/A")), qMakePair(true, QStringLiteral("<A>1</A>\n")));
    }

    // All three cases share one failure text: a file that is not there, an expression that does
    // not parse, and one that gives a number instead of nodes.
    void readFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("xpath");
        QTest::newRow("missing file") << "none.xml"
                                      << "/R";
        QTest::newRow("invalid expression") << "p.xml"
                                            << "/R[";
        QTest::newRow("number") << "p.xml"
                                << "count(/R)";
    }
    void readFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, xpath);
        QVERIFY(FilesFixture::write(m_fx->path("tmp/p.xml"), "<R/>"));
        QCOMPARE(readFile(path, xpath), qMakePair(false, QStringLiteral("queryProfile load xml file failed!")));
    }

    // A FIFO with no writer must not hold up the reply: the read answers a failure well within the
    // five second wait. QProcess::execute returns the program's exit code, 0 when mkfifo made the
    // pipe.
    void readOfAFifoDoesNotBlock()
    {
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), { m_fx->path("tmp/fifo.xml") }), 0);
        QCOMPARE(readFile(QStringLiteral("fifo.xml"), QStringLiteral("/")),
            qMakePair(false, QStringLiteral("queryProfile load xml file failed!")));
    }

    // A request without FilePath gets no reply at all; processEvents gives a queued reply the
    // chance to arrive before the check.
    void readWithoutPathHasNoReply()
    {
        Replies replies;
        m_commands->ReadFileToStr(request({ m("Xpath", QStringLiteral("/R")) }), replies.fn());
        QCoreApplication::processEvents();
        QVERIFY(replies.answers.isEmpty());
    }

    void hostileExpressionRunsOutOfBudget()
    {
        // That makes 16001 elements in all; as written, the predicate counts all 16001 once per
        // element, about 2.6e8 node visits, far beyond the 300 ms budget, so the read is answered
        // as failed.
        QByteArray xml = "<R>";
        for (int i = 0; i < 16000; ++i)
            xml += "<N/>";
        xml += "</R>";
        QVERIFY(FilesFixture::write(m_fx->path("tmp/big.xml"), xml));
        QCOMPARE(readFile(QStringLiteral("big.xml"), QStringLiteral("//*[count(//*)>0]")),
            qMakePair(false, QStringLiteral("queryProfile load xml file failed!")));
        // The GUI thread stays free for the next request while the worker grinds on.
        QVERIFY(FilesFixture::write(m_fx->path("tmp/p.xml"), "<R/>"));
        // The reply is re-serialized, so the empty element comes back as "<R />".
        QCOMPARE(readFile(QStringLiteral("p.xml"), QStringLiteral("/R")), qMakePair(true, QStringLiteral("<R />\n")));
    }

    // A path not yet in app is written at once, with an XML declaration added, and still counts as
    // one modified file.
    void modifyOfNewFileSavesAtOnce()
    {
        QCOMPARE(modify(QStringLiteral("n.xml"), QStringLiteral("<a/>")),
            qMakePair(true, QStringLiteral("ModifyFileFromStr success")));
        QCOMPARE(FilesFixture::read(m_fx->path("app/n.xml")), QByteArray("<?xml version=\"1.0\"?>\n<a />\n"));
        QCOMPARE(m_commands->pageFiles().modifiedFiles().size(), 1);
    }

    // An existing file keeps its old bytes until savexml; two edits of the same path make one
    // entry, and savexml writes the last edit, answers once and empties the list.
    void modifyOfExistingFileWaitsForSave()
    {
        QVERIFY(FilesFixture::write(m_fx->path("app/e.xml"), "<old/>"));
        QVERIFY(modify(QStringLiteral("e.xml"), QStringLiteral("<v1/>")).first);
        QVERIFY(modify(QStringLiteral("e.xml"), QStringLiteral("<v2/>")).first);
        QCOMPARE(FilesFixture::read(m_fx->path("app/e.xml")), QByteArray("<old/>"));
        QCOMPARE(m_commands->pageFiles().modifiedFiles().size(), 1);
        QCOMPARE(savexml(), (QVector<QPair<bool, QString>> { qMakePair(true, QStringLiteral("save xml success")) }));
        QCOMPARE(FilesFixture::read(m_fx->path("app/e.xml")), QByteArray("<?xml version=\"1.0\"?>\n<v2 />\n"));
        QVERIFY(m_commands->pageFiles().modifiedFiles().isEmpty());
    }

    // The edit goes to app, so reading the same name still sees the file in tmp.
    void readAndModifyUseTheirOwnFolders()
    {
        QVERIFY(FilesFixture::write(m_fx->path("tmp/p.xml"), "<R>tmp</R>"));
        QVERIFY(modify(QStringLiteral("p.xml"), QStringLiteral("<R>app</R>")).first);
        QCOMPARE(
            readFile(QStringLiteral("p.xml"), QStringLiteral("/R")), qMakePair(true, QStringLiteral("<R>tmp</R>\n")));
    }

    // A malformed edit fails and leaves the earlier pending edit in place; empty content for a new
    // name fails and creates nothing, so savexml writes v1.
    void malformedContentChangesNothing()
    {
        QVERIFY(FilesFixture::write(m_fx->path("app/e.xml"), "<old/>"));
        QVERIFY(modify(QStringLiteral("e.xml"), QStringLiteral("<v1/>")).first);
        QCOMPARE(modify(QStringLiteral("e.xml"), QStringLiteral("<v2><cut")),
            qMakePair(false, QStringLiteral("ModifyFileFromStr failed")));
        QCOMPARE(modify(QStringLiteral("fresh.xml"), QStringLiteral("")).first, false);
        QVERIFY(!QFileInfo::exists(m_fx->path("app/fresh.xml")));
        QVERIFY(!savexml().isEmpty());
        QCOMPARE(FilesFixture::read(m_fx->path("app/e.xml")), QByteArray("<?xml version=\"1.0\"?>\n<v1 />\n"));
    }

    void savexmlWithEmptyCacheHasNoReply() { QVERIFY(savexml().isEmpty()); }

    // The edit is accepted though its folder is missing, and it stays pending. savexml still
    // writes b.xml, sends no reply this time and keeps only the failed path; once the folder
    // exists, a second savexml writes it and answers once.
    void failedWriteKeepsThePathAndWritesTheOthers()
    {
        QVERIFY(modify(QStringLiteral("later/a.xml"), QStringLiteral("<a/>")).first); // folder missing: not saved
        QVERIFY(FilesFixture::write(m_fx->path("app/b.xml"), "<old/>"));
        QVERIFY(modify(QStringLiteral("b.xml"), QStringLiteral("<b/>")).first);
        QVERIFY(savexml().isEmpty());
        QCOMPARE(FilesFixture::read(m_fx->path("app/b.xml")), QByteArray("<?xml version=\"1.0\"?>\n<b />\n"));
        QCOMPARE(m_commands->pageFiles().modifiedFiles().size(), 1);
        QVERIFY(m_commands->pageFiles().modifiedFiles().first().endsWith(QLatin1String("later/a.xml")));

        QVERIFY(QDir(m_fx->path("app")).mkdir(QStringLiteral("later")));
        QCOMPARE(savexml().size(), 1);
        QCOMPARE(FilesFixture::read(m_fx->path("app/later/a.xml")), QByteArray("<?xml version=\"1.0\"?>\n<a />\n"));
        QVERIFY(m_commands->pageFiles().modifiedFiles().isEmpty());
    }

    // Five escaping forms crossed with both commands make ten rows; ABSOLUTE is a marker that the
    // test replaces with an absolute path, which is known only once the fixture exists.
    void escapesAreRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("path");
        const QStringList forms { QStringLiteral("../outside/victim.xml"), QStringLiteral("out/victim.xml"),
            QStringLiteral("sub/../../outside/victim.xml"), QStringLiteral("..\\outside\\victim.xml"),
            QStringLiteral("ABSOLUTE") };
        for (const char* command : { "ReadFileToStr", "ModifyFileFromStr" }) {
            for (const QString& form : forms)
                QTest::newRow(qPrintable(QString::fromUtf8(command) + QLatin1Char(' ') + form))
                    << QString::fromUtf8(command) << form;
        }
    }
    void escapesAreRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, path);
        if (path == QLatin1String("ABSOLUTE"))
            path = m_fx->path("outside/victim.xml");
        QVERIFY(FilesFixture::write(m_fx->path("outside/victim.xml"), "<secret/>"));
        // The victim is written before the snapshot, and the snapshot taken at the end must match
        // it, so neither command changed anything outside.
        const auto before = m_fx->outsideSnapshot();
        if (command == QLatin1String("ReadFileToStr")) {
            QCOMPARE(readFile(path, QStringLiteral("/")),
                qMakePair(false, QStringLiteral("queryProfile load xml file failed!")));
        } else {
            QCOMPARE(
                modify(path, QStringLiteral("<evil/>")), qMakePair(false, QStringLiteral("ModifyFileFromStr failed")));
            QVERIFY(m_commands->pageFiles().modifiedFiles().isEmpty());
        }
        QCOMPARE(m_fx->outsideSnapshot(), before);
    }

    // The first two rows hold the start and stop status literals; any other status gets no reply
    // and leaves recording as it was.
    void mouseTracks_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("replied");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("recording");
        QTest::newRow("start") << "开始" << true << "mouseTracks success" << true;
        QTest::newRow("stop") << "停止" << true << "1,2;" << false;
        QTest::newRow("other") << "pause" << false << "" << true;
    }
    void mouseTracks()
    {
        QFETCH(QString, status);
        QFETCH(bool, replied);
        QFETCH(QString, text);
        QFETCH(bool, recording);
        // A separate hook and commands with default options; recording is started and one move at
        // (1, 2) is pushed before the command, which is why stop replies "1,2;".
        FakeMouseHook hook;
        FileCommands commands(FileCommands::Options {}, hook);
        hook.startTrack();
        hook.pushMove(1, 2);
        Replies replies;
        commands.mouseTracks(request({ m("status", status) }), replies.fn());
        QCOMPARE(replies.answers.size(), replied ? 1 : 0);
        if (replied)
            QCOMPARE(replies.answers.first(), qMakePair(true, text));
        QCOMPARE(hook.recording(), recording);
    }
};

// Only a QCoreApplication is needed; replies still arrive through its event loop.
QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
