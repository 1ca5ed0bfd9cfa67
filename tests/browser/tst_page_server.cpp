#include "browser/page_server.h"
#include "browser/themepack/theme_pack_writer.h"

#include <QtTest>

#include <httplib.h>

using namespace browser;

class TestPageServer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PageServer> m_server;

private slots:
    void initTestCase()
    {
        auto pack = std::make_shared<ThemePack>();
        const auto bytes
            = writeThemePack({ { "theme/t/page.html", "<p>hello</p>" }, { "theme/t/my pic.png", "IMG" } }, {});
        QVERIFY(bytes);
        QVERIFY(pack->loadFromBytes(*bytes, "theme.pak"));
        // The loader shares the pack; start picks a port, which port() reads back.
        m_server = std::make_unique<PageServer>(std::make_shared<ResourceLoader>(pack));
        QVERIFY(m_server->start());
        QVERIFY(m_server->port() > 0);
    }

    void cleanupTestCase() { m_server.reset(); }

    void get_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("page") << "/local/t/page.html" << 200 << QByteArray("<p>hello</p>") << QByteArray("text/html");
        // The query is dropped before the key is looked up.
        QTest::newRow("query kept for the rules")
            << "/local/t/page.html?a=1" << 200 << QByteArray("<p>hello</p>") << QByteArray("text/html");
        // %20 is decoded to the space in the stored name, and the type follows the .png extension.
        QTest::newRow("escaped image name")
            << "/local/t/my%20pic.png" << 200 << QByteArray("IMG") << QByteArray("image/png");
        QTest::newRow("missing key") << "/local/t/none.html" << 404 << QByteArray() << QByteArray();
        // Paths outside /local/ get 404.
        QTest::newRow("outside local") << "/favicon.ico" << 404 << QByteArray() << QByteArray();
    }

    void get()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        httplib::Client client("127.0.0.1", m_server->port());
        const auto result = client.Get(path.toStdString().c_str());
        QVERIFY(result);
        QCOMPARE(result->status, status);
        if (status != 200)
            return;
        QCOMPARE(QByteArray::fromStdString(result->body), body);
        QCOMPARE(QByteArray::fromStdString(result->get_header_value("Content-Type")), type);
        QCOMPARE(
            QByteArray::fromStdString(result->get_header_value("Content-Length")), QByteArray::number(body.size()));
    }

    void headHasLengthAndNoBody()
    {
        httplib::Client client("127.0.0.1", m_server->port());
        const auto result = client.Head("/local/t/page.html");
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        QVERIFY(result->body.empty());
        // 12 is the length of <p>hello</p>, sent even though HEAD returns no body.
        QCOMPARE(result->get_header_value("Content-Length"), std::string("12"));
    }

    void keepAliveServesSeveralRequestsOnOneConnection()
    {
        httplib::Client client("127.0.0.1", m_server->port());
        client.set_keep_alive(true);
        int sockets = 0;
        // Called once for each socket the client opens, so a count of 1 after three requests means
        // the connection was reused.
        client.set_socket_options([&sockets](int) { ++sockets; });
        for (int i = 0; i < 3; ++i) {
            const auto result = client.Get("/local/t/page.html");
            QVERIFY(result);
            QCOMPARE(result->status, 200);
        }
        QCOMPARE(sockets, 1);
    }

    void stopEndsServing()
    {
        // A loader without a pack is enough to start and stop.
        PageServer server(std::make_shared<ResourceLoader>(nullptr));
        QVERIFY(server.start());
        const int port = server.port();
        server.stop();
        // Calling stop a second time is allowed.
        server.stop();
        httplib::Client client("127.0.0.1", port);
        // After stop, nothing accepts on the port, so the request returns no result.
        QVERIFY(!client.Get("/local/x.html"));
    }
};

// QTEST_APPLESS_MAIN creates no QCoreApplication.
QTEST_APPLESS_MAIN(TestPageServer)
#include "tst_page_server.moc"
