/*
 * Tests ClientHandler rules that need no browser: the names and folder of downloads, which pages
 * may command the host, the storage quota limit, when a crash reloads the page, and how external
 * schemes and popups reach the URL opener. Each test builds its own handler on a temporary or
 * system temp folder, passing null for the collaborators it does not use.
 */
#include "browser/client_handler.h"
#include "platform/fake/fake_url_opener.h"

#include <QtTest>

using browser::ClientHandler;

namespace {

} // namespace

class TestClientHandler : public QObject {
    Q_OBJECT
private slots:
    void downloadNames_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "update.pkg"
                               << "update.pkg";
        // Only the last path component survives, whichever separator is used.
        QTest::newRow("parent folders") << "../../etc/passwd"
                                        << "passwd";
        QTest::newRow("absolute") << "/tmp/x.bin"
                                  << "x.bin";
        QTest::newRow("backslashes") << "..\\..\\evil.exe"
                                     << "evil.exe";
        // Names with nothing usable left after stripping fall back to download.
        QTest::newRow("only dots") << ".."
                                   << "download";
        QTest::newRow("ends in separator") << "folder/"
                                           << "download";
        QTest::newRow("dot") << "."
                             << "download";
        QTest::newRow("empty") << ""
                               << "download";
        QTest::newRow("spaces kept inside") << "my file.zip"
                                            << "my file.zip";
    }

    void downloadNames()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, name);
        QCOMPARE(ClientHandler::plainFileName(suggested), name);
        QTemporaryDir dir;
        ClientHandler handler(nullptr, dir.path(), nullptr, nullptr);
        const QString path = handler.downloadPath(suggested);
        // Every suggested name, hostile ones included, ends up directly in the update subfolder of
        // the handler's folder.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.filePath("update")).absolutePath());
    }

    void commandingOrigins_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        // Only this exact host on plain http with the default port, or the custom scheme, may
        // command the host.
        QTest::newRow("page host") << "http://app.tessavine.local/local/tessavine/client.html" << true;
        QTest::newRow("custom scheme") << "tessavine://settings/x" << true;
        QTest::newRow("page host, other port") << "http://app.tessavine.local:8080/local/x.html" << false;
        QTest::newRow("page host over https") << "https://app.tessavine.local/local/x.html" << false;
        // A host that merely begins with the page host is refused.
        QTest::newRow("lookalike host") << "http://app.tessavine.local.example.com/local/x.html" << false;
        QTest::newRow("loopback") << "http://127.0.0.1/local/x.html" << false;
        QTest::newRow("network") << "https://example.com/" << false;
        QTest::newRow("file outside") << "file:///etc/hosts" << false;
        QTest::newRow("data") << "data:text/html,x" << false;
        QTest::newRow("about") << "about:blank" << false;
    }

    void commandingOrigins()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QTemporaryDir dir;
        ClientHandler handler(nullptr, dir.path(), nullptr, nullptr);
        QCOMPARE(handler.mayCommandHost(QUrl(url)), allowed);
    }

    void filesOfTheApplicationFolder()
    {
        QTemporaryDir dir;
        QFile inside(dir.filePath("page.html"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.close();
        ClientHandler handler(nullptr, dir.path(), nullptr, nullptr);
        // A file directly inside the application folder is allowed.
        QVERIFY(handler.mayCommandHost(QUrl::fromLocalFile(inside.fileName())));
        // A sibling folder whose name only starts like the application folder's.
        QVERIFY(!handler.mayCommandHost(QUrl::fromLocalFile(dir.path() + "-other/page.html")));
        // A path that climbs out with .. is refused even though its text starts with the folder's
        // path.
        QVERIFY(!handler.mayCommandHost(QUrl::fromLocalFile(dir.filePath("../page.html"))));
    }

    void storageQuota_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("granted");
        QTest::newRow("small") << qint64(1024) << true;
        // 20 MiB is 20 × 1024 × 1024 = 20971520 bytes; the limit is inclusive, so one byte more is
        // refused.
        QTest::newRow("exactly 20 MiB") << qint64(20971520) << true;
        QTest::newRow("one byte more") << qint64(20971521) << false;
    }

    void storageQuota()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, granted);
        ClientHandler handler(nullptr, QDir::tempPath(), nullptr, nullptr);
        QCOMPARE(handler.grantStorageQuota(bytes), granted);
    }

    void reloadAfterCrash_data()
    {
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("reloads");
        const QString start = "http://app.tessavine.local/local/tessavine/client.html";
        // Only a page other than the start page reloads after a crash.
        QTest::newRow("elsewhere") << start << "https://example.com/" << true;
        QTest::newRow("the start page") << start << start << false;
        // An appended query still counts as the start page, and so does the address in capitals.
        QTest::newRow("under the start page") << start << start + "?x=1" << false;
        QTest::newRow("start page in capitals") << start << start.toUpper() << false;
        // Without a current address there is nothing to reload.
        QTest::newRow("no url") << start << "" << false;
        QTest::newRow("crash page") << "chrome://crash"
                                    << "https://example.com/" << false;
    }

    void reloadAfterCrash()
    {
        QFETCH(QString, startup);
        QFETCH(QString, current);
        QFETCH(bool, reloads);
        QCOMPARE(ClientHandler::reloadsAfterCrash(startup, current), reloads);
    }

    void externalSchemes()
    {
        FakeUrlOpener opener;
        ClientHandler handler(nullptr, QDir::tempPath(), nullptr, &opener);
        // spotify is accepted and passed to the opener; mailto is refused and never reaches it.
        QVERIFY(handler.externalProtocolRequested(QUrl("spotify:track:1")));
        QVERIFY(!handler.externalProtocolRequested(QUrl("mailto:someone@example.com")));
        handler.popupRequested(QUrl("https://example.com/a"));
        // The opener receives the accepted scheme and then the popup, in call order.
        QCOMPARE(opener.opened, (QList<QUrl> { QUrl("spotify:track:1"), QUrl("https://example.com/a") }));
    }
};

QTEST_GUILESS_MAIN(TestClientHandler)
#include "tst_client_handler.moc"
