// Programs, addresses, page packages and the client update, with a recording launcher.
#include "files_fixture.h"
#include "platform/fake/fake_notifier.h"
#include "platform/fake/fake_process_launcher.h"
#include "window/files/base_path.h"
#include "window/files/program_commands.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

// Lets the Launch enum be used as a QTest data column.
Q_DECLARE_METATYPE(ProcessLauncher::Launch)

class TestProgramCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<FilesFixture> m_fx;
    // Records each program start and each URL open instead of launching anything. Its results are
    // set per test with setLaunchResult and setElevatedResult.
    FakeProcessLauncher m_launcher;
    // Rebuilt in init over m_launcher and the app folder, so every test starts with fresh
    // commands.
    std::unique_ptr<ProgramCommands> m_commands;

    // The app folder with a trailing slash, the base that request paths resolve against.
    QString app() const { return m_fx->path("app") + QLatin1Char('/'); }

private slots:
    void init()
    {
        m_fx = std::make_unique<FilesFixture>();
        // Replaces the launcher in place, so started() and openedUrls() start empty and no result
        // set by an earlier test remains.
        m_launcher = FakeProcessLauncher();
        m_commands = std::make_unique<ProgramCommands>(m_launcher, app());
    }

    void openExe_data()
    {
        QTest::addColumn<ProcessLauncher::Launch>("launch");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        // The reply texts are compared exactly, so the command must return these strings character
        // for character.
        QTest::newRow("running") << ProcessLauncher::Launch::Running << true << "OpenEXE success,Exe Runing";
        QTest::newRow("starting") << ProcessLauncher::Launch::Starting << true << "OpenEXE success,Exe Staring";
        QTest::newRow("missing") << ProcessLauncher::Launch::FailedToStart << false << "OpenEXE Faile,File not find";
        QTest::newRow("ended") << ProcessLauncher::Launch::Ended << false << "OpenEXE Faile";
    }
    void openExe()
    {
        QFETCH(ProcessLauncher::Launch, launch);
        QFETCH(bool, success);
        QFETCH(QString, text);
        m_launcher.setLaunchResult(launch);
        Replies replies;
        // The EXEPath "/tools/x" is resolved below the app folder rather than taken as an absolute
        // path.
        m_commands->OpenEXE(QJsonObject { { QStringLiteral("EXEPath"), QStringLiteral("/tools/x") } }, replies.fn());
        QCOMPARE(replies.answers, (QVector<QPair<bool, QString>> { qMakePair(success, text) }));
        // The expected program is built from the canonical form of the app folder, and the
        // program's own path is also its only argument.
        const QString program = files::canonicalFolder(app()) + QStringLiteral("/tools/x");
        QCOMPARE(m_launcher.started().size(), 1);
        QCOMPARE(m_launcher.started().first().program, program);
        QCOMPARE(m_launcher.started().first().arguments, QStringList { program });
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        // Only the http, https and mailto rows open. The scheme is matched without regard to case,
        // so HTTPS passes.
        QTest::newRow("http") << "http://example.com/a" << true;
        QTest::newRow("https") << "HTTPS://example.com/a" << true;
        QTest::newRow("mailto") << "mailto:support@example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no scheme") << "/usr/bin/xterm" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
    }
    void openUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        Replies replies;
        m_commands->OpenUrl(QJsonObject { { QStringLiteral("Url"), url } }, replies.fn());
        QCOMPARE(replies.answers.size(), 1);
        QCOMPARE(replies.answers.first().first, opened);
        // A refused URL still gets exactly one reply but never reaches the launcher.
        QCOMPARE(m_launcher.openedUrls().size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(replies.answers.first().second, QStringLiteral("open successed"));
    }

    void unpackFile()
    {
        QVERIFY(FilesFixture::write(
            m_fx->path("app/p.dat"), FilesFixture::package({ { QStringLiteral("a/b.xml"), QByteArray("<b/>") } })));
        Replies replies;
        m_commands->UnPackFile(QJsonObject { { QStringLiteral("FileName"), QStringLiteral("p.dat") },
                                   { QStringLiteral("UnPath"), QStringLiteral("profiles") } },
            replies.fn());
        QCOMPARE(replies.answers, (QVector<QPair<bool, QString>> { qMakePair(true, QStringLiteral("success!")) }));
        // The entry is unpacked below UnPath inside the app folder, and the package file is
        // removed afterwards.
        QCOMPARE(FilesFixture::read(m_fx->path("app/profiles/a/b.xml")), QByteArray("<b/>"));
        QVERIFY(!QFileInfo::exists(m_fx->path("app/p.dat")));
    }

    void escapesAreRefused_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("path");
        // The forms are parent steps, the same with backslashes, the ABSOLUTE and LINK
        // placeholders resolved in the test body, and a name with a NUL appended.
        const QStringList forms { QStringLiteral("../outside/victim"), QStringLiteral("out/victim"),
            QStringLiteral("sub/../../outside/victim"), QStringLiteral("..\\outside\\victim"),
            QStringLiteral("ABSOLUTE"), QStringLiteral("LINK") + QChar(0), QStringLiteral("p.dat") + QChar(0) };
        // Each of the three members gets every form, giving 21 rows. A NUL is shown as <NUL> in
        // the row name because the name passes through a C string, which would end at the NUL.
        for (const char* member : { "EXEPath", "FileName", "UnPath" }) {
            for (const QString& form : forms)
                QTest::newRow(qPrintable(QString::fromUtf8(member) + QLatin1Char(' ')
                    + QString(form).replace(QChar(0), QStringLiteral("<NUL>"))))
                    << QString::fromUtf8(member) << form;
        }
    }
    void escapesAreRefused()
    {
        QFETCH(QString, member);
        QFETCH(QString, path);
        // ABSOLUTE becomes the outside/victim path of this test's own fixture.
        if (path == QLatin1String("ABSOLUTE"))
            path = m_fx->path("outside/victim");
        // A link out, named with a NUL after it: a check that cannot see the name must not let the open follow it.
        if (path.startsWith(QLatin1String("LINK"))) {
            QVERIFY(QFile::link(m_fx->path("outside/victim"), m_fx->path("app/link.pkg")));
            // Only the word LINK is swapped, so a trailing NUL stays after link.pkg.
            path.replace(QLatin1String("LINK"), QLatin1String("link.pkg"));
        }
        // Both the victim and p.dat are valid packages, so any path that slipped through would
        // unpack or remove something, and the snapshot would differ.
        const QByteArray pkg = FilesFixture::package({ { QStringLiteral("victim/x"), QByteArray("x") } });
        QVERIFY(FilesFixture::write(m_fx->path("outside/victim"), pkg));
        QVERIFY(FilesFixture::write(m_fx->path("app/p.dat"), pkg));
        const auto before = m_fx->outsideSnapshot();
        Replies replies;
        if (member == QLatin1String("EXEPath")) {
            // Executable paths carry a leading slash, as in openExe.
            m_commands->OpenEXE(QJsonObject { { member, QLatin1Char('/') + path } }, replies.fn());
            QCOMPARE(
                replies.answers, (QVector<QPair<bool, QString>> { qMakePair(false, QStringLiteral("OpenEXE Faile")) }));
            QVERIFY(m_launcher.started().isEmpty());
        } else {
            QJsonObject request { { QStringLiteral("FileName"), QStringLiteral("p.dat") },
                { QStringLiteral("UnPath"), QStringLiteral("profiles") } };
            // Only the member under test carries the escape, while the other member keeps its good
            // value.
            request.insert(member, path);
            m_commands->UnPackFile(request, replies.fn());
            QCOMPARE(replies.answers, (QVector<QPair<bool, QString>> { qMakePair(false, QStringLiteral("failed!")) }));
        }
        // Nothing under outside may have been created, changed or removed.
        QCOMPARE(m_fx->outsideSnapshot(), before);
    }

    void updateStartsTheUpdater()
    {
        // The path given is absolute but lies inside app/update.
        QVERIFY(FilesFixture::write(m_fx->path("app/update/client.pkg"),
            FilesFixture::package({ { QStringLiteral("bin/tessavine"), QByteArray("new") } })));
        QSignalSpy events(m_commands.get(), &ProgramCommands::hostEvent);
        QSignalSpy started(m_commands.get(), &ProgramCommands::updaterStarted);
        Replies replies;
        m_commands->ExecuteUpdateClient(
            QJsonObject { { QStringLiteral("FilePath"), m_fx->path("app/update/client.pkg") } }, replies.fn());
        // An update gets no reply, and its progress arrives only as hostEvent signals.
        QVERIFY(replies.answers.isEmpty());
        QCOMPARE(events.size(), 1);
        // Argument 1 of hostEvent holds the event's argument list.
        QCOMPARE(events.first().at(1).toList(), QVariantList { QStringLiteral("60") });
        // The package is unpacked beside itself in app/update before the Updater starts.
        QCOMPARE(FilesFixture::read(m_fx->path("app/update/bin/tessavine")), QByteArray("new"));
        QCOMPARE(m_launcher.started().size(), 1);
        // The Updater in the app folder is started elevated, with --Upgrade as its single
        // argument.
        QVERIFY(m_launcher.started().first().elevated);
        QCOMPARE(m_launcher.started().first().program, QDir(app()).filePath(QStringLiteral("Updater")));
        QCOMPARE(m_launcher.started().first().arguments, QStringList { QStringLiteral("--Upgrade") });
        QCOMPARE(started.size(), 1);
    }

    void updateFailures_data()
    {
        QTest::addColumn<QByteArray>("package"); // empty: no file
        QTest::addColumn<bool>("updaterStarts");
        QTest::addColumn<QVariantList>("progress");
        const QByteArray good = FilesFixture::package({ { QStringLiteral("bin/x"), QByteArray("x") } });
        // In the missing and corrupt rows the update fails before any launch, so updaterStarts has
        // no effect there. With a good package and a failed elevated start, 60 is sent first and
        // then -1.
        QTest::newRow("missing") << QByteArray() << true << QVariantList { QStringLiteral("-1") };
        QTest::newRow("corrupt") << QByteArray(good).replace(200, 4, "XXXX") << true
                                 << QVariantList { QStringLiteral("-1") };
        QTest::newRow("updater not started")
            << good << false << QVariantList { QStringLiteral("60"), QStringLiteral("-1") };
    }
    void updateFailures()
    {
        QFETCH(QByteArray, package);
        QFETCH(bool, updaterStarts);
        QFETCH(QVariantList, progress);
        if (!package.isEmpty())
            QVERIFY(FilesFixture::write(m_fx->path("app/update/client.pkg"), package));
        // Decides whether the elevated start of the Updater reports success.
        m_launcher.setElevatedResult(updaterStarts);
        QSignalSpy events(m_commands.get(), &ProgramCommands::hostEvent);
        QSignalSpy started(m_commands.get(), &ProgramCommands::updaterStarted);
        Replies replies;
        m_commands->ExecuteUpdateClient(
            QJsonObject { { QStringLiteral("FilePath"), QStringLiteral("client.pkg") } }, replies.fn());
        QVariantList sent;
        // All argument lists are joined in signal order, so the whole sequence of progress values
        // is compared rather than just the last one.
        for (const QList<QVariant>& event : qAsConst(events))
            sent += event.at(1).toList();
        QCOMPARE(sent, progress);
        QCOMPARE(started.size(), 0);
        QVERIFY(replies.answers.isEmpty());
    }

    // Files of the package manager's are never replaced: nothing is unpacked or started, the user is told.
    void packageManagedClientIsNotUpdated()
    {
        QVERIFY(FilesFixture::write(m_fx->path("app/update/client.pkg"),
            FilesFixture::package({ { QStringLiteral("bin/tessavine"), QByteArray("new") } })));
        FakeNotifier notifier;
        // Marks the client as managed by a package manager, with notifier as the way to tell the
        // user.
        m_commands->setPackageManaged(&notifier);
        QSignalSpy events(m_commands.get(), &ProgramCommands::hostEvent);
        QSignalSpy started(m_commands.get(), &ProgramCommands::updaterStarted);
        Replies replies;
        m_commands->ExecuteUpdateClient(
            QJsonObject { { QStringLiteral("FilePath"), QStringLiteral("client.pkg") } }, replies.fn());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().at(1).toList(), QVariantList { QStringLiteral("-1") });
        QCOMPARE(started.size(), 0);
        QVERIFY(m_launcher.started().isEmpty());
        // Nothing was unpacked either.
        QVERIFY(!QFileInfo::exists(m_fx->path("app/update/bin/tessavine")));
        QVERIFY(replies.answers.isEmpty());
        QCOMPARE(notifier.messages().size(), 1);
        QVERIFY(notifier.messages().first().contains(QLatin1String("package manager")));
    }

    void updatePackageOutsideTheUpdateFolderIsRefused()
    {
        const QByteArray good = FilesFixture::package({ { QStringLiteral("bin/x"), QByteArray("x") } });
        QVERIFY(FilesFixture::write(m_fx->path("outside/victim"), good));
        QSignalSpy events(m_commands.get(), &ProgramCommands::hostEvent);
        m_commands->ExecuteUpdateClient(
            QJsonObject { { QStringLiteral("FilePath"), m_fx->path("outside/victim") } }, Replies().fn());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().at(1).toList(), QVariantList { QStringLiteral("-1") });
        QVERIFY(QFileInfo::exists(m_fx->path("outside/victim")));
    }
};

QTEST_GUILESS_MAIN(TestProgramCommands)
#include "tst_program_commands.moc"
