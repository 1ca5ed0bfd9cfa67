// The page bridge across navigations in the real browser: a load that turns
// into a download leaves the page working, and navigating or reloading while
// the previous document still has replies under way never shows the page an
// error of the bridge itself.
#include "browser/client_handler.h"
#include "browser/page_server.h"
#include "browser/themepack/theme_pack_writer.h"
#include "engine/webengine/engine_switches.h"
#include "engine/webengine/webengine.h"
#include "engine/webengine/webengine_browser.h"
#include "engine/webengine/webengine_view.h"
#include "support/engine_setup.h"
#include "window/host_events.h"

#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

using namespace engine;
using namespace engine::webengine;

namespace {

// Thirty seconds for every wait in this test.
constexpr int kTimeout = 30000;
// Both addresses are served from kBusyHtml (see main), so every navigation lands on a page that
// starts the same 40 queries.
const QString kBusy = "http://app.tessavine.local/local/test/busy.html";
const QString kOther = "http://app.tessavine.local/local/test/other.html";

// Starts with many queries and registrations in flight, as the real pages do.
const char* const kBusyHtml = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
window.answers = 0;
window.events = [];
for (var i = 0; i < 40; ++i)
    ClientRequest({ request: '{"FuncName":"busy"}', onSuccess: function () { ++answers; } });
setMessageCallback('DevicesChanged', function (n, a) { events.push(a[0]); });
</script></head><body>busy</body></html>)";

using support::evalJs;

} // namespace

class TestBridgeNavigation : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_appDir;
    std::unique_ptr<BrowserClient> m_client;
    std::unique_ptr<HostEvents> m_events;
    std::unique_ptr<browser::ClientHandler> m_handler;
    std::unique_ptr<WebEngine> m_engine;
    std::unique_ptr<WebEngineView> m_view;
    // Error-level console messages from the page, collected from initTestCase on; the tests
    // require the list to stay empty.
    QStringList m_errors;

    WebEngineBrowser* browser() const { return m_view->ownBrowser().get(); }
    QWebEnginePage* page() const { return browser()->page(); }

    // Polls the page until the expression is truthy; !! turns any result into a boolean.
    bool waitInPage(const QString& expression)
    {
        return QTest::qWaitFor(
            [this, expression] { return evalJs(page(), "!!(" + expression + ")").toBool(); }, kTimeout);
    }

    bool load(const QString& url)
    {
        // The spy exists before loadUrl, so a load that finishes quickly is still counted.
        QSignalSpy finished(page(), &QWebEnginePage::loadFinished);
        browser()->loadUrl(url);
        return QTest::qWaitFor([&finished] { return finished.count() > 0; }, kTimeout);
    }

    // The busy page is up: every start query answered, its callback registered.
    bool busyPageWorks()
    {
        // Only after all 40 answers must the host's registry list the callback for this browser.
        if (!waitInPage("window.answers === 40"))
            return false;
        if (!QTest::qWaitFor(
                [this] { return m_engine->registry().contains("DevicesChanged", browser()->identifier()); }, kTimeout))
            return false;
        // Clears earlier events so the check below sees only the one pushed here.
        evalJs(page(), "window.events = []");
        m_events->PushDevicesChanged(2);
        return waitInPage("window.events.length === 1 && window.events[0] === 2");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_appDir.isValid());
        // Creation follows the dependencies: the handler needs the client, the engine needs both,
        // and the view needs the engine.
        m_client = std::make_unique<BrowserClient>(nullptr);
        m_events = std::make_unique<HostEvents>(*m_client);
        m_handler = std::make_unique<browser::ClientHandler>(m_client.get(), m_appDir.path() + "/", nullptr, nullptr);
        WebEngineSettings settings;
        settings.storageFolder = m_appDir.filePath("storage");
        m_engine = std::make_unique<WebEngine>(m_client.get(), m_handler.get(), settings);
        m_view = std::make_unique<WebEngineView>(m_engine.get(), nullptr);
        // Every query from the page is answered with ok, which is what lets answers reach 40.
        connect(m_view.get(), &View::jsMessage, this,
            [](const QString&, const QueryCallbackPtr& callback) { callback->success("ok"); });
        m_view->resize(800, 600);
        m_view->navigateTo(QUrl(kBusy));
        m_view->show();
        connect(qobject_cast<WebEnginePage*>(page()), &WebEnginePage::consoleMessage, this,
            [this](int level, const QString& message) {
                if (level == QWebEnginePage::ErrorMessageLevel)
                    m_errors.append(message);
            });
        QVERIFY(busyPageWorks());
    }

    void cleanupTestCase()
    {
        // The view is released before the engine it was created with.
        m_view.reset();
        m_engine.reset();
    }

    // What "loadurl" does with a file the engine cannot show: it becomes a
    // download and the page that asked stays on screen, still connected.
    void loadTurnedDownloadKeepsThePageWorking()
    {
        QFile file(m_appDir.filePath("firmware.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64, '\x5a'));
        file.close();
        // A local binary file; the test waits until the handler records it as a download.
        browser()->loadUrl(QUrl::fromLocalFile(file.fileName()).toString());
        QTRY_VERIFY_WITH_TIMEOUT(!m_handler->lastDownloadFile().isEmpty(), kTimeout);
        // The page that asked is still the one shown.
        QCOMPARE(browser()->url(), kBusy);
        // Resets answers and starts 40 more requests, so busyPageWorks checks fresh traffic.
        evalJs(page(),
            "window.answers = 0; for (var i = 0; i < 40; ++i)"
            " ClientRequest({ request: 'again', onSuccess: function () { ++answers; } })");
        QVERIFY(busyPageWorks());
        QVERIFY(m_errors.isEmpty());
    }

    // What the transport hands a document when replies to its predecessor
    // arrive after it took over: ids it never used, signals of objects it may not know.
    void staleRepliesReachNoCallback()
    {
        // Each message goes straight to the transport's onmessage; any exception comes back as its
        // message, otherwise the result is quiet.
        const QString outcome = evalJs(page(),
            "(function () { try {"
            " ['{\"type\":10,\"id\":0,\"data\":null}', '{\"type\":10,\"id\":1,\"data\":null}',"
            "  '{\"type\":10,\"id\":77,\"data\":null}', '{\"type\":1,\"object\":\"gone\",\"signal\":5}',"
            "  'not json'].forEach(function (m) { qt.webChannelTransport.onmessage({ data: m }); });"
            " return 'quiet'; } catch (e) { return e.message; } })()")
                                    .toString();
        QCOMPARE(outcome, QString("quiet"));
        evalJs(page(),
            "window.answers = 0; for (var i = 0; i < 40; ++i)"
            " ClientRequest({ request: 'again', onSuccess: function () { ++answers; } })");
        QVERIFY(busyPageWorks());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    }

    void navigationWhileRepliesAreUnderWay_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("reload");
        // Twelve rows: six delays, each with a reload and with a navigation.
        for (int delay : { 0, 2, 5, 10, 20, 40 }) {
            QTest::addRow("reload after %d ms", delay) << delay << true;
            QTest::addRow("navigate after %d ms", delay) << delay << false;
        }
    }

    void navigationWhileRepliesAreUnderWay()
    {
        QFETCH(int, delay);
        QFETCH(bool, reload);
        // Four rounds of loading and then interrupting, each step after delay milliseconds, so
        // replies to the busy page are still arriving.
        for (int round = 0; round < 4; ++round) {
            browser()->loadUrl(kBusy);
            QTest::qWait(delay);
            if (reload)
                browser()->reload();
            else
                browser()->loadUrl(kOther);
            QTest::qWait(delay);
        }
        // A final full load must again give a working page.
        QVERIFY(load(kBusy));
        QVERIFY(busyPageWorks());
        // The released documents hold nothing in the host.
        QTRY_COMPARE_WITH_TIMEOUT(browser()->documentCount(), 1, kTimeout);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    }
};

int main(int argc, char** argv)
{
    // Exit status 77 is the usual code for a skipped test.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "SKIP: the real browser needs an X display (run under xvfb-run -a)\n");
        return 77;
    }
    // Both page addresses are served from the same HTML through the pack files given here.
    support::EngineSetup setup(
        argc, argv, { { "theme/test/busy.html", kBusyHtml }, { "theme/test/other.html", kBusyHtml } });
    if (!setup.isValid())
        return 1;
    // QApplication gets the arguments EngineSetup prepared, while qExec still parses the original
    // ones for its own options.
    QApplication app(setup.argc(), setup.argv());
    TestBridgeNavigation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bridge_navigation.moc"
