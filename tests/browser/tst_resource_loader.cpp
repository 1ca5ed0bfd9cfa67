/*
 * Checks ResourceLoader, which maps a URL either to a theme-pack entry with a MIME type or to
 * nothing, leaving the request to the network. makePack writes a pack from name/content pairs and
 * reads it back from bytes. load() then builds a loader on that pack for each data row and
 * compares whether a resource came back and, if one did, its MIME type and body. The rows cover
 * entries under theme/ served at /local/ on the app host, how the type follows the name and query,
 * which URLs are declined, and two app.js paths served on any host.
 */
#include "browser/resource_loader.h"
#include "browser/themepack/theme_pack_writer.h"

#include <QtTest>

using namespace browser;

namespace {

// Returns nullptr when writing the pack or reading it back fails, so QVERIFY(pack) catches a
// broken pack before any lookup happens.
std::shared_ptr<const ThemePack> makePack(const QVector<ThemePackFile>& files)
{
    auto pack = std::make_shared<ThemePack>();
    const auto bytes = writeThemePack(files, {});
    if (!bytes || !pack->loadFromBytes(*bytes, QStringLiteral("theme.pak")))
        return nullptr;
    return pack;
}

const QString host = QStringLiteral("http://app.tessavine.local/local/");

} // namespace

class TestResourceLoader : public QObject {
    Q_OBJECT
private slots:
    // Compares the length constant with the prefix's real length, so changing one without the
    // other fails here.
    void prefixIsThirtyThreeCharacters() { QCOMPARE(pageUrlPrefix().size(), kPageUrlPrefixLength); }

    void load_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("served");
        QTest::addColumn<QByteArray>("mime");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("page") << host + "t/page.html" << true << QByteArray("text/html") << QByteArray("PAGE");
        QTest::newRow("page with query") << host + "t/page.html?x=1&y=2" << true << QByteArray("text/html")
                                         << QByteArray("PAGE");
        // The type rules: .png and .gif give image/png, while .jpg and a png with a query give
        // text/html. .js gives application/javascript with or without a query, and .css stays
        // text/css even when ".js" appears only in the query.
        QTest::newRow("png with query is no image")
            << host + "t/pic.png?v=3" << true << QByteArray("text/html") << QByteArray("PNGDATA");
        QTest::newRow("png") << host + "t/pic.png" << true << QByteArray("image/png") << QByteArray("PNGDATA");
        QTest::newRow("gif as png") << host + "t/anim.gif" << true << QByteArray("image/png") << QByteArray("GIFDATA");
        QTest::newRow("jpg as html") << host + "t/photo.jpg" << true << QByteArray("text/html")
                                     << QByteArray("JPGDATA");
        // An image name is decoded, so my%20pic.png finds "my pic.png". A page name is kept as
        // written, so a%20b.html finds the entry literally named a%20b.html. The decoy entries
        // hold WRONG.
        QTest::newRow("escaped image name decoded")
            << host + "t/my%20pic.png" << true << QByteArray("image/png") << QByteArray("SPACED");
        QTest::newRow("escaped page name kept")
            << host + "t/a%20b.html" << true << QByteArray("text/html") << QByteArray("ESCAPED");
        QTest::newRow("script") << host + "t/app.js" << true << QByteArray("application/javascript")
                                << QByteArray("JS");
        QTest::newRow("script with query")
            << host + "t/app.js?v=1" << true << QByteArray("application/javascript") << QByteArray("JS");
        QTest::newRow("style sheet") << host + "t/style.css" << true << QByteArray("text/css") << QByteArray("CSS");
        QTest::newRow("style sheet, .js only in query")
            << host + "t/style.css?x=.js" << true << QByteArray("text/css") << QByteArray("CSS");
        // Declined: a query of localStorage, zero-size entries whether page or image, missing
        // names, and paths outside /local/.
        QTest::newRow("localStorage never served")
            << host + "t/page.html?localStorage" << false << QByteArray() << QByteArray();
        QTest::newRow("zero-size entry") << host + "t/empty.html" << false << QByteArray() << QByteArray();
        QTest::newRow("zero-size image") << host + "t/empty.png" << false << QByteArray() << QByteArray();
        QTest::newRow("missing page") << host + "t/none.html" << false << QByteArray() << QByteArray();
        QTest::newRow("missing script") << host + "t/none.js" << false << QByteArray() << QByteArray();
        QTest::newRow("not under local") << QString("http://app.tessavine.local/other/page.html") << false
                                         << QByteArray() << QByteArray();
        // These app.js URLs are served as scripts with an empty body on any host, with or without
        // a query.
        QTest::newRow("override script, any host") << QString("https://elsewhere.example/landing/web/app.js?x") << true
                                                   << QByteArray("application/javascript") << QByteArray();
        QTest::newRow("second override script") << QString("http://example.org/account/create/app.js") << true
                                                << QByteArray("application/javascript") << QByteArray();
    }

    void load()
    {
        QFETCH(QString, url);
        QFETCH(bool, served);
        QFETCH(QByteArray, mime);
        QFETCH(QByteArray, body);
        const auto pack = makePack({
            { "theme/t/page.html", "PAGE" },
            { "theme/t/pic.png", "PNGDATA" },
            { "theme/t/anim.gif", "GIFDATA" },
            { "theme/t/photo.jpg", "JPGDATA" },
            { "theme/t/my pic.png", "SPACED" },
            { "theme/t/my%20pic.png", "WRONG" },
            { "theme/t/a%20b.html", "ESCAPED" },
            { "theme/t/a b.html", "WRONG" },
            { "theme/t/app.js", "JS" },
            { "theme/t/style.css", "CSS" },
            { "theme/t/empty.html", "" },
            { "theme/t/empty.png", "" },
        });
        QVERIFY(pack);
        const ResourceLoader loader(pack);
        // An empty result means the loader declined the URL, and only then are the type and body
        // left unchecked.
        const auto resource = loader.load(url);
        QCOMPARE(bool(resource), served);
        if (resource) {
            QCOMPARE(resource->mimeType, mime);
            QCOMPARE(resource->body, body);
        }
    }

    void noPackGoesToNetwork()
    {
        // With no pack, even a URL under the page prefix is declined.
        const ResourceLoader loader(nullptr);
        QVERIFY(!loader.load(host + "tessavine/client.html"));
    }
};

QTEST_APPLESS_MAIN(TestResourceLoader)
#include "tst_resource_loader.moc"
