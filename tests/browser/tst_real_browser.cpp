// The real browser under Xvfb: pages served from a pack built here, the page
// bridge in real documents, host events, downloads, pop-ups and the custom scheme.
#include "browser/client_handler.h"
#include "browser/page_server.h"
#include "browser/themepack/theme_pack_writer.h"
#include "engine/webengine/engine_switches.h"
#include "engine/webengine/webengine.h"
#include "engine/webengine/webengine_browser.h"
#include "engine/webengine/webengine_view.h"
#include "platform/fake/fake_url_opener.h"
#include "support/engine_setup.h"
#include "window/host_events.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

using namespace engine;
using namespace engine::webengine;

namespace {

using support::evalJs;

// Every wait in these tests, whether for a load, a page condition or a host-side change, gives up
// after this many milliseconds.
constexpr int kLoadTimeout = 30000;
int g_pagePort = 0;
// The start page. Its query must survive intact, because pageKeepsItsUrlAndLoadsRelativeResources
// compares the whole of location.href with this string.
const QString kPage = "http://app.tessavine.local/local/test/page.html?x=1";

// The page sends a ClientRequest from the head, before page.js loads and before the body exists,
// so initTestCase can check that a request made while the bridge is still starting is answered.
// The image name's %20 must resolve to the pack entry whose name has a real space.
const char* const kPageHtml = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>test</title>
<script>
window.results = [];
window.events = [];
window.earlyId = ClientRequest({ request: '{"FuncName":"early"}', onSuccess: function (t) { results.push("early:" + t); } });
</script>
<script src="page.js?v=1"></script>
</head><body><img id="pic" src="img/pic%20one.gif"></body></html>)";

// A frame of another origin reports whether it can reach the host.
const char* const kFrameHtml = R"(<!DOCTYPE html><html><body><script>
var seen;
try {
    seen = typeof qt === "undefined" ? "no-qt" : (qt.webChannelTransport ? "transport" : "qt");
} catch (e) {
    seen = "error " + e;
}
parent.postMessage(seen + "," + typeof ClientRequest, "*");
</script></body></html>)";

// A 1 x 1 GIF.
const QByteArray kGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

} // namespace

// The slots run in declaration order against one shared view, so later tests depend on earlier
// ones. Several reload kPage at their end because the next test expects the start page and a
// working bridge.
class TestRealBrowser : public QObject {
    Q_OBJECT
private:
    // Temporary application folder handed to the handler. The engine's storage lives under it, and
    // downloads are expected in its "update" subfolder.
    QTemporaryDir m_appDir;
    std::unique_ptr<BrowserClient> m_client;
    // Pushes host events into pages through the client, so a test can fire DevicesChanged or
    // device data whenever it needs to.
    std::unique_ptr<HostEvents> m_events;
    // Records the URLs the handler passes to the outside opener instead of opening them.
    FakeUrlOpener m_opener;
    std::unique_ptr<browser::ClientHandler> m_handler;
    std::unique_ptr<WebEngine> m_engine;
    std::unique_ptr<WebEngineView> m_view;
    // Every request text the page sent to the host, in arrival order. Tests compare its size
    // before and after a step to show that a call never reached the host.
    QStringList m_queries;
    // Callbacks of requests whose text contains "hold". They are kept unanswered so a test can
    // later answer them, fail them or check their state.
    QList<QueryCallbackPtr> m_held;

    QWebEnginePage* page() const { return m_view->ownBrowser()->page(); }
    int browserId() const { return m_view->ownBrowser()->identifier(); }

    bool load(const QString& url)
    {
        // The spy is attached before loadUrl so that a fast finish is not missed. The result only
        // says that loadFinished fired within the timeout, not that the load succeeded.
        QSignalSpy finished(page(), &QWebEnginePage::loadFinished);
        m_view->ownBrowser()->loadUrl(url);
        return QTest::qWaitFor([&finished] { return finished.count() > 0; }, kLoadTimeout);
    }

    // Waits until the page's own expression holds.
    bool waitInPage(const QString& expression)
    {
        // Wrapping the expression in !!() turns any truthy page value into a boolean. That value
        // is polled until it is true or until kLoadTimeout passes.
        return QTest::qWaitFor(
            [this, expression] { return evalJs(page(), "!!(" + expression + ")").toBool(); }, kLoadTimeout);
    }

    // The page's first DevicesChanged callback (if the page has none yet) records into window.events.
    void registerDevicesChanged()
    {
        evalJs(page(), "setMessageCallback('DevicesChanged', function (n, a) { events.push(['first', n, a]); })");
        // Registration reaches the host asynchronously, so the callback counts only once the
        // engine's registry lists it for this browser.
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->registry().contains("DevicesChanged", browserId()), kLoadTimeout);
    }

    // Serialising the array gives one string that tests compare exactly, order and prefixes
    // included.
    QString results() { return evalJs(page(), "JSON.stringify(window.results)").toString(); }

    // Answers each request by what its text contains, checked in this order. For example,
    // '{"FuncName":"echo"}' falls through to the last branch and succeeds with "echo". Text that
    // is not valid JSON succeeds with an empty string.
    void onQuery(const QString& text, const QueryCallbackPtr& callback)
    {
        m_queries.append(text);
        if (text.contains("event-then-answer")) {
            // Here the event is pushed before the answer, and answer-then-event does the reverse.
            // answersAndEventsKeepTheHostsOrder expects the page to see both orders exactly as
            // sent.
            m_events->PushDevicesChanged(7);
            callback->success("after the event");
        } else if (text.contains("answer-then-event")) {
            callback->success("before the event");
            m_events->PushDevicesChanged(8);
        } else if (text.contains("hold"))
            m_held.append(callback);
        else if (text.contains("refuse"))
            callback->failure(0, "refused");
        else
            callback->success(QJsonDocument::fromJson(text.toUtf8()).object().value("FuncName").toString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_appDir.isValid());
        // The client comes first because the event pusher, the handler and the engine all take it.
        // The engine then takes the handler, and the view takes the engine.
        m_client = std::make_unique<BrowserClient>(nullptr);
        m_events = std::make_unique<HostEvents>(*m_client);
        m_handler = std::make_unique<browser::ClientHandler>(m_client.get(), m_appDir.path(), nullptr, &m_opener);
        WebEngineSettings settings;
        settings.storageFolder = m_appDir.filePath("storage");
        // Registers the extra scheme with the engine. customScheme loads URLs of this scheme
        // through the engine's profile.
        settings.hostSchemes.append("tessavine");
        m_engine = std::make_unique<WebEngine>(m_client.get(), m_handler.get(), settings);
        m_view = std::make_unique<WebEngineView>(m_engine.get(), nullptr);
        // Connected before the first navigation, so the start page's head request is recorded in
        // m_queries.
        connect(m_view.get(), &View::jsMessage, this, &TestRealBrowser::onQuery);
        m_view->resize(800, 600);
        m_view->navigateTo(QUrl(kPage));
        m_view->show();
        // The view is expected to report state 2 right after show, before the page has finished
        // loading.
        QCOMPARE(m_view->browserState(), 2);
        // The head request arrives once the page's bridge is up. Waiting for it and then for
        // readyState leaves the start page fully loaded for the first test.
        QTRY_VERIFY_WITH_TIMEOUT(m_queries.contains(R"({"FuncName":"early"})"), kLoadTimeout);
        QVERIFY(waitInPage("document.readyState === 'complete'"));
    }

    void cleanupTestCase()
    {
        // The view was built on the engine, so it is released first.
        m_view.reset();
        m_engine.reset();
    }

    void pageKeepsItsUrlAndLoadsRelativeResources()
    {
        // The page is served from the pack yet keeps its http URL and origin, so relative links
        // and localStorage behave as they would on an ordinary site.
        QCOMPARE(evalJs(page(), "location.href").toString(), kPage);
        QCOMPARE(evalJs(page(), "location.origin").toString(), QString("http://app.tessavine.local"));
        QVERIFY(waitInPage("window.scriptLoaded === true"));
        QVERIFY(waitInPage("document.getElementById('pic').complete"));
        // The image loaded from img/pic%20one.gif is the pack's GIF, so its natural width is 1.
        QCOMPARE(evalJs(page(), "document.getElementById('pic').naturalWidth").toInt(), 1);
        QCOMPARE(evalJs(page(), "localStorage.setItem('k', 'v'); localStorage.getItem('k')").toString(), QString("v"));
        // A query made while the channel was still coming up was answered, not lost.
        QVERIFY(waitInPage("window.results.indexOf('early:early') >= 0"));
        // ClientRequest returns a numeric id, and cefQueryCancel later takes that id.
        QCOMPARE(evalJs(page(), "typeof window.earlyId").toString(), QString("number"));
        // Only the three page functions are added.
        QCOMPARE(evalJs(page(), "typeof QWebChannel + typeof window.tessavineBridge").toString(),
            QString("undefinedundefined"));
    }

    void missingKeyIsNotFound()
    {
        // Both fetches resolve relative to the page. The query on page.js is ignored for lookup,
        // so v=2 finds the same entry that v=1 loaded, while a name with no entry yields 404.
        evalJs(page(),
            "window.statuses = {}; ['missing.html', 'page.js?v=2'].forEach(function (u) {"
            " fetch(u).then(function (r) { statuses[u] = r.status; }); })");
        QVERIFY(waitInPage("Object.keys(window.statuses).length === 2"));
        QCOMPARE(evalJs(page(), "statuses['missing.html']").toInt(), 404);
        QCOMPARE(evalJs(page(), "statuses['page.js?v=2']").toInt(), 200);
    }

    void argumentErrors_data()
    {
        // Each row pairs a call with the exception message it must throw. "no exception" is the
        // wrapper's own return when nothing throws, so cancelling an unknown id is expected to
        // pass silently.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("message");
        const QString object = "Invalid arguments; expecting a single object";
        QTest::newRow("no argument") << "ClientRequest()" << object;
        QTest::newRow("text") << "ClientRequest('x')" << object;
        QTest::newRow("null") << "ClientRequest(null)" << object;
        QTest::newRow("two objects") << "ClientRequest({request: 'x'}, {})" << object;
        QTest::newRow("request missing")
            << "ClientRequest({})"
            << "Invalid arguments; object member 'request' is required and must have type string";
        QTest::newRow("request a number")
            << "ClientRequest({request: 1})"
            << "Invalid arguments; object member 'request' is required and must have type string";
        QTest::newRow("onSuccess") << "ClientRequest({request: 'x', onSuccess: 1})"
                                   << "Invalid arguments; object member 'onSuccess' must have type function";
        QTest::newRow("onFailure") << "ClientRequest({request: 'x', onFailure: 'f'})"
                                   << "Invalid arguments; object member 'onFailure' must have type function";
        QTest::newRow("persistent") << "ClientRequest({request: 'x', persistent: 'yes'})"
                                    << "Invalid arguments; object member 'persistent' must have type boolean";
        QTest::newRow("cancel text") << "cefQueryCancel('1')"
                                     << "Invalid arguments; expecting a single integer";
        QTest::newRow("cancel fraction") << "cefQueryCancel(1.5)"
                                         << "Invalid arguments; expecting a single integer";
        QTest::newRow("cancel two") << "cefQueryCancel(1, 2)"
                                    << "Invalid arguments; expecting a single integer";
        QTest::newRow("cancel unknown id") << "cefQueryCancel(99999)"
                                           << "no exception";
    }

    void argumentErrors()
    {
        QFETCH(QString, call);
        QFETCH(QString, message);
        const int before = m_queries.size();
        // The call runs inside a try/catch in a function that is invoked at once, which turns a
        // thrown error into its message text for comparison.
        const QString script = "(function () { try { " + call
            + "; return 'no exception'; }"
              " catch (e) { return e.message; } })()";
        QCOMPARE(evalJs(page(), script).toString(), message);
        // A rejected call must not reach the host, so the count of recorded requests stays the
        // same.
        QCOMPARE(m_queries.size(), before);
    }

    void queriesSucceedFailAndCancel()
    {
        // q wraps a name in the JSON shape that onQuery reads. It records a success as ok:text and
        // a failure as fail:code:text, and returns the request id.
        evalJs(page(),
            "window.results = []; function q(r, p) { return ClientRequest({ request: JSON.stringify({FuncName: r}),"
            " persistent: !!p, onSuccess: function (t) { results.push('ok:' + t); },"
            " onFailure: function (c, t) { results.push('fail:' + c + ':' + t); } }); }"
            "q('echo'); q('refuse');");
        QVERIFY(waitInPage("results.length === 2"));
        // echo takes onQuery's default branch and refuse fails with code 0, giving these two
        // entries in the order they were sent.
        QCOMPARE(results(), QString(R"(["ok:echo","fail:0:refused"])"));

        // The page cancels: the host's callback is done and a late answer goes nowhere.
        m_held.clear();
        evalJs(page(), "window.results = []; window.held = q('hold')");
        QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 1, kLoadTimeout);
        evalJs(page(), "cefQueryCancel(held)");
        QTRY_VERIFY_WITH_TIMEOUT(m_held[0]->isDone(), kLoadTimeout);
        // The callback is already done, so this late success must be dropped. The answer to the
        // following echo then has to be the only entry.
        m_held[0]->success("late");
        evalJs(page(), "q('echo')");
        QVERIFY(waitInPage("results.length === 1"));
        QCOMPARE(results(), QString(R"(["ok:echo"])"));

        // The host ends it: the page hears the cancel failure.
        m_held.clear();
        evalJs(page(), "window.results = []; q('hold')");
        QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 1, kLoadTimeout);
        // cancelPending ends the held query from the host side. The page receives code -1 along
        // with the cancel text.
        m_client->router()->cancelPending();
        QVERIFY(waitInPage("results.length === 1"));
        QCOMPARE(results(), QString(R"(["fail:-1:The query has been canceled"])"));

        // A persistent query takes several answers until it fails.
        m_held.clear();
        evalJs(page(), "window.results = []; q('hold', true)");
        QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 1, kLoadTimeout);
        // With persistent set, each success reaches onSuccess and the query stays open until the
        // failure closes it, which gives three entries.
        m_held[0]->success("a");
        m_held[0]->success("b");
        m_held[0]->failure(0, "end");
        QVERIFY(waitInPage("results.length === 3"));
        QCOMPARE(results(), QString(R"(["ok:a","ok:b","fail:0:end"])"));
    }

    void hostEventsReachRegisteredCallbacks()
    {
        // setMessageCallback returns undefined whether or not it registers anything, so the return
        // value cannot tell the page what happened.
        const QString returns = evalJs(page(),
            "window.events = []; var r = [];"
            "r.push(setMessageCallback('DevicesChanged', function (n, a) { events.push(['first', n, a]); }));"
            "r.push(setMessageCallback('DevicesChanged', function (n, a) { events.push(['second', n, a]); }));"
            "r.push(setMessageCallback('OnBrowserMsg'));"
            "r.push(setMessageCallback('navStateChanged', 5));"
            "r.push(setMessageCallback('onBrowserMsg', function (n, a) { events.push(['lower', n, a]); }));"
            "r.push(setMessageCallback('OnDeviceData', function (n, a) { events.push(['data', n, a]); }));"
            "r.map(function (x) { return typeof x; }).join()")
                                    .toString();
        QCOMPARE(returns, QString("undefined,undefined,undefined,undefined,undefined,undefined"));
        CallbackRegistry& registry = m_engine->registry();
        // The test waits for the last registration, OnDeviceData, and then checks the rest at
        // once. A call with no function, or with a number, leaves its name unregistered.
        QTRY_VERIFY_WITH_TIMEOUT(registry.contains("OnDeviceData", browserId()), kLoadTimeout);
        QVERIFY(registry.contains("DevicesChanged", browserId()));
        QVERIFY(!registry.contains("OnBrowserMsg", browserId()));
        QVERIFY(!registry.contains("navStateChanged", browserId()));

        m_events->PushDevicesChanged(2);
        // A process message named onBrowserMsg is sent straight to the browser. The expected
        // output has no 'lower' entry, so it reaches no page callback.
        ProcessMessage lower("onBrowserMsg");
        lower.setArgument(0, QString("x"));
        m_view->ownBrowser()->sendProcessMessage(lower);
        // The bytes 00, 1a and ff arrive at the page as a null first argument plus the text
        // "0,1a,ff": lowercase hex, unpadded and comma-separated.
        m_events->PushDeviceData(QByteArray("\x00\x1a\xff", 3));
        // The wait accepts two or more entries but the comparison is exact. An entry from the
        // second DevicesChanged callback or from the lowercase name would therefore fail the test.
        QVERIFY(waitInPage("events.length >= 2"));
        QCOMPARE(evalJs(page(), "JSON.stringify(events)").toString(),
            QString(R"([["first","DevicesChanged",[2]],["data","OnDeviceData",[null,"0,1a,ff"]]])"));
    }

    void sameDocumentNavigationKeepsRegistrations()
    {
        // The previous test already left a DevicesChanged callback on this document, and that
        // earlier callback is the one that stays.
        registerDevicesChanged();
        QSignalSpy urls(page(), &QWebEnginePage::urlChanged);
        // A hash change and a pushState each change the URL without loading a new document, so two
        // urlChanged signals are expected.
        evalJs(page(), "location.hash = '#part'; history.pushState({}, '', 'page.html?x=2')");
        QTRY_VERIFY_WITH_TIMEOUT(urls.count() >= 2, kLoadTimeout);
        evalJs(page(), "window.events = []");
        m_events->PushDevicesChanged(1);
        QVERIFY(waitInPage("events.length === 1"));
        QVERIFY(m_engine->registry().contains("DevicesChanged", browserId()));
    }

    void navigationDropsRegistrations()
    {
        registerDevicesChanged();
        // Unlike the hash and pushState steps, second.html replaces the whole document.
        QVERIFY(load("http://app.tessavine.local/local/test/second.html"));
        // Released when the new document's bridge comes up.
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->registry().contains("DevicesChanged", browserId()), kLoadTimeout);
        QVERIFY(!m_engine->registry().contains("OnDeviceData", browserId()));
        QCOMPARE(evalJs(page(), "document.body.textContent").toString(), QString("second"));
        QVERIFY(load(kPage));
        // Back on the start page, its head request reaches the host once per document load. That
        // gives two recorded "early" requests so far.
        QTRY_VERIFY_WITH_TIMEOUT(m_queries.count(R"({"FuncName":"early"})") == 2, kLoadTimeout);
    }

    void foreignOriginMayNotCommandTheHost()
    {
        // The same pack page, served by the local server, so it differs from the start page only
        // in origin.
        const QString foreign = QString("http://127.0.0.1:%1/local/test/page.html").arg(g_pagePort);
        QVERIFY(load(foreign));
        // Taken after the load, so only the requests made by the script below are counted.
        const int before = m_queries.size();
        evalJs(page(),
            "window.results = []; setMessageCallback('DevicesChanged', function () { results.push('event'); });"
            "ClientRequest({ request: '{\"FuncName\":\"echo\"}', onSuccess: function (t) { results.push('ok:' + t); },"
            " onFailure: function (c, t) { results.push('fail:' + c); } })");
        // The request fails with code 0 without onQuery ever being asked, and the event callback
        // is not registered.
        QVERIFY(waitInPage("results.length === 1"));
        QCOMPARE(results(), QString(R"(["fail:0"])"));
        QCOMPARE(m_queries.size(), before);
        QVERIFY(!m_engine->registry().contains("DevicesChanged", browserId()));
        // Restores the start page for the tests that follow.
        QVERIFY(load(kPage));
    }

    void foreignFrameGetsNoBridge()
    {
        // The frame comes from the local server's origin and reports what it found through
        // postMessage. frameSaw is filled from that message.
        evalJs(page(),
            QString("window.frameSaw = ''; window.addEventListener('message', function (e) { frameSaw = e.data; });"
                    "var f = document.createElement('iframe'); f.src = 'http://127.0.0.1:%1/local/test/frame.html';"
                    "document.body.appendChild(f);")
                .arg(g_pagePort));
        // The comma appears only once the frame's message has arrived.
        QVERIFY(waitInPage("window.frameSaw.indexOf(',') >= 0"));
        // Neither the page functions nor the channel transport reach a frame.
        QCOMPARE(evalJs(page(), "window.frameSaw").toString(), QString("no-qt,undefined"));
    }

    void popupOpensOutsideAndIsCancelled()
    {
        m_opener.opened.clear();
        // Comparing the browser count before and after shows that no pop-up browser was created.
        const int browsers = m_client->browserCount();
        // The outside URL must reach the opener with its query intact.
        evalJs(page(), "window.open('https://example.invalid/elsewhere?a=1')");
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, kLoadTimeout);
        QCOMPARE(m_opener.opened.first(), QUrl("https://example.invalid/elsewhere?a=1"));
        QCOMPARE(m_client->browserCount(), browsers);
    }

    void downloadLandsInUpdateFolder()
    {
        evalJs(
            page(), "window.events = []; setMessageCallback('RefreshDownState', function (n, a) { events.push(a); });");
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->registry().contains("RefreshDownState", browserId()), kLoadTimeout);
        evalJs(page(),
            "var a = document.createElement('a'); a.href = 'data:text/plain,payload';"
            " a.download = '../../escape.txt'; document.body.appendChild(a); a.click();");
        QTRY_VERIFY_WITH_TIMEOUT(!m_handler->lastDownloadFile().isEmpty(), kLoadTimeout);
        const QFileInfo file(m_handler->lastDownloadFile());
        QCOMPARE(file.absolutePath(), QDir(m_appDir.filePath("update")).absolutePath());
        QFile written(file.absoluteFilePath());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("payload"));
        // The last RefreshDownState event carries 100, 100 and the full path of the saved file.
        QVERIFY(waitInPage("events.length > 0 && events[events.length - 1][0] === 100"));
        QCOMPARE(evalJs(page(), "JSON.stringify(events[events.length - 1])").toString(),
            QString("[100,100,\"%1\"]").arg(file.absoluteFilePath()));
    }

    void rendererCrashReloadsTheStartPage()
    {
        // After a renderer crash the host reloads this start URL, so it is set here, before the
        // test leaves the start page.
        m_client->setStartupUrl(kPage);
        QVERIFY(load("http://app.tessavine.local/local/test/second.html"));
        // Counted before the crash. The reload must add exactly one "early" request.
        const int early = m_queries.count(R"({"FuncName":"early"})");
        // Loading this URL crashes the page's renderer.
        m_view->ownBrowser()->loadUrl("chrome://crash");
        // The start page came back and its bridge works again.
        QTRY_COMPARE_WITH_TIMEOUT(m_queries.count(R"({"FuncName":"early"})"), early + 1, kLoadTimeout);
        QCOMPARE(m_view->ownBrowser()->url(), kPage);
        // The view keeps the same page object across the crash rather than getting a new one.
        QCOMPARE(m_view->webView()->page(), page());
        evalJs(page(),
            "window.results = []; ClientRequest({ request: JSON.stringify({ FuncName: 'echo' }),"
            " onSuccess: function (t) { results.push(t); } })");
        // An answered echo shows that the bridge works in the reloaded document.
        QVERIFY(waitInPage("results.length === 1"));
    }

    void customScheme_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        // Under the custom scheme, the image is expected to load and the html page is expected to
        // fail.
        QTest::newRow("image") << "tessavine://settings/icons/pic.png" << true;
        QTest::newRow("page") << "tessavine://settings/page.html" << false;
    }

    void customScheme()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        const QString lastDownload = m_handler->lastDownloadFile();
        // A separate page on the engine's profile tries the custom scheme without touching the
        // shared view. It is destroyed when the row ends.
        QWebEnginePage schemePage(m_engine->profile());
        QSignalSpy finished(&schemePage, &QWebEnginePage::loadFinished);
        schemePage.load(QUrl(url));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kLoadTimeout);
        QCOMPARE(finished.first().first().toBool(), ok);
        // Neither outcome may start a download.
        QCOMPARE(m_handler->lastDownloadFile(), lastDownload);
    }

    // What the host sends a page while it handles the page's request (an answer at once, an event on the
    // way) reaches the page in the order the host sent it, before what the host sends afterwards.
    void answersAndEventsKeepTheHostsOrder()
    {
        // A document of its own: a name's first callback stays for the document's life.
        QVERIFY(load(kPage));
        // The fresh document gets a new DevicesChanged callback that writes into order, so the
        // earlier 'first' callbacks play no part.
        QVERIFY(waitInPage("document.readyState === 'complete'"));
        evalJs(page(),
            "window.order = [];"
            "setMessageCallback('DevicesChanged', function (n, a) { order.push('event ' + a[0]); });"
            "function ask(r) { ClientRequest({ request: JSON.stringify({FuncName: r}),"
            " onSuccess: function (t) { order.push(t); } }); }");
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->registry().contains("DevicesChanged", browserId()), kLoadTimeout);
        m_held.clear();
        // The three requests are sent in this order. The first pushes event 7 before it answers,
        // the second is held, and the third answers before it pushes event 8. That makes four
        // entries before the held request is answered.
        evalJs(page(), "ask('event-then-answer'); ask('hold'); ask('answer-then-event')");
        QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), 1, kLoadTimeout);
        QVERIFY(waitInPage("order.length === 4"));
        // Event 9 is pushed before the held answer, so it must come before "held".
        m_events->PushDevicesChanged(9);
        m_held[0]->success("held");
        QVERIFY(waitInPage("order.length === 6"));
        QCOMPARE(evalJs(page(), "JSON.stringify(order)").toString(),
            QString(R"(["event 7","after the event","before the event","event 8","event 9","held"])"));
    }
};

int main(int argc, char** argv)
{
    // Without an X display the test prints a SKIP line and exits with 77 instead of running.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "SKIP: the real browser needs an X display (run under xvfb-run -a)\n");
        return 77;
    }
    // Each pack file under theme/test/ is served at /local/test/ on the app host. Setup also
    // starts the local server whose port the foreign-origin tests use.
    support::EngineSetup setup(argc, argv,
        { { "theme/test/page.html", kPageHtml }, { "theme/test/page.js", "window.scriptLoaded = true;" },
            { "theme/test/img/pic one.gif", kGif }, { "theme/test/second.html", "<body>second</body>" },
            { "theme/test/frame.html", kFrameHtml } });
    // A failed setup exits with 1 before any test runs.
    if (!setup.isValid())
        return 1;
    g_pagePort = setup.port();
    // QApplication takes the argument list from setup, while QTest::qExec receives the original
    // one.
    QApplication app(setup.argc(), setup.argv());
    TestRealBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_real_browser.moc"
