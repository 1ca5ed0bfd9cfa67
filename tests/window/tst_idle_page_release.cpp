// A hidden main window lets its page and renderer go after the delay and loads the page again when shown;
// a page a keep rule names (the music page while music plays) stays. The real browser under Xvfb.
#include "browser/client_handler.h"
#include "engine/webengine/webengine.h"
#include "engine/webengine/webengine_browser.h"
#include "engine/webengine/webengine_view.h"
#include "platform/fake/fake_keyboard_layout.h"
#include "support/engine_setup.h"
#include "window/idle_page_release.h"
#include "window/window.h"

#include <QFile>
#include <QWebEnginePage>
#include <QtTest>

using namespace engine;
using namespace engine::webengine;

namespace {

// Generous limit, in milliseconds, for the real browser to load pages, answer, and let renderer
// processes exit.
constexpr int kTimeout = 30000;
// Address used as the music pop-up's URL, its key in the client's page registry, and the keep
// rule's page.
const QString kMusicPage = "http://app.tessavine.local/local/black/client.html";

// Asks the host for the devices at once and keeps the answer.
const char* const kPage = R"(<!DOCTYPE html><html><body><script>
window.answer = null;
ClientRequest({ request: '{"FuncName":"GetDevicesList"}', onSuccess: function (t) { window.answer = t; } });
</script></body></html>)";

// Gone, or a zombie not yet reaped.
bool processEnded(qint64 pid)
{
    // The process counts as ended once its proc entry cannot be opened.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state letter follows the ") " that closes the command name. Searching for the last ')'
    // copes with names that contain one: for "1234 (proc) Z 1 …" the character at that index plus
    // 2 is 'Z'.
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestIdlePageRelease : public QObject {
    Q_OBJECT
private:
    // Holds the handler's app folder and the engine's storage, so each run starts without leftover
    // files.
    QTemporaryDir m_appDir;
    std::unique_ptr<BrowserClient> m_client;
    std::unique_ptr<browser::ClientHandler> m_handler;
    std::unique_ptr<WebEngine> m_engine;
    std::unique_ptr<WebEngineViewFactory> m_views;
    FakeKeyboardLayout m_keyboard;
    std::unique_ptr<Window> m_window;
    // Counts host answers to GetDevicesList, so a test can prove a reloaded page asked the host
    // again.
    int m_answers = 0;

    WebEngineView* mainView() const { return static_cast<WebEngineView*>(m_window->mainView()); }
    // Becomes null once the page is released, while the view's own browser object remains.
    QWebEnginePage* mainPage() const { return mainView()->ownBrowser()->page(); }

    // The page asked the host and has its answer.
    bool pageAnswered(QWebEnginePage* page)
    {
        // Polls the page's script state until the host's answer has been stored, failing after
        // kTimeout.
        return QTest::qWaitFor(
            [page] { return support::evalJs(page, "window.answer").toString() == "devices"; }, kTimeout);
    }

private slots:
    // Builds the stack afresh for every test: client, handler, engine, view factory, then the
    // window.
    void init()
    {
        QVERIFY(m_appDir.isValid());
        m_client = std::make_unique<BrowserClient>(nullptr);
        m_handler = std::make_unique<browser::ClientHandler>(m_client.get(), m_appDir.path(), nullptr, nullptr);
        WebEngineSettings settings;
        settings.storageFolder = m_appDir.filePath("storage");
        m_engine = std::make_unique<WebEngine>(m_client.get(), m_handler.get(), settings);
        m_views = std::make_unique<WebEngineViewFactory>(m_engine.get());
        WindowServices services;
        services.client = m_client.get();
        services.views = m_views.get();
        services.keyboard = &m_keyboard;
        services.appFolder = m_appDir.path() + "/";
        m_window = std::make_unique<Window>(services);
        m_answers = 0;
        m_window->dispatcher().setHandler("GetDevicesList", [this](const QJsonObject&, const Reply& reply) {
            ++m_answers;
            reply.success("devices");
        });
        // Each test starts with the window exposed and the main page loaded and answered.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(pageAnswered(mainPage()));
    }

    // Tears down in reverse of construction, so the window and views go before the engine and
    // client they use.
    void cleanup()
    {
        m_window.reset();
        m_views.reset();
        m_engine.reset();
        m_handler.reset();
        m_client.reset();
    }

    void hiddenWindowReleasesItsPageAndGetsItBackWhenShown()
    {
        // A 300 ms delay keeps the test short; the lambda supplies the page views to release.
        IdlePageRelease release(
            m_window.get(), [this] { return m_window->pageViews(); }, std::chrono::milliseconds(300));
        QSignalSpy released(&release, &IdlePageRelease::pagesReleased);
        const BrowserPtr browser = m_client->mainBrowser();
        // The renderer's pid is kept so its exit can be checked after release.
        const qint64 renderer = mainPage()->renderProcessPid();
        QVERIFY(renderer > 0);
        QVERIFY(!release.isWaiting());

        m_window->hide();
        // Hiding starts the wait at once, before any release happens.
        QVERIFY(release.isWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, kTimeout);
        QVERIFY(mainView()->isPageReleased());
        QVERIFY(!mainView()->webView());
        QVERIFY(!mainPage());
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(renderer), kTimeout);
        // The browser stays what the host knows: same object, same address, no callbacks of the gone document.
        QCOMPARE(m_client->mainBrowser(), browser);
        QCOMPARE(browser->mainFrame()->url(), Window::startAddress());
        // The released browser no longer has a DevicesChanged registration in the engine registry.
        QVERIFY(!m_engine->registry().contains("DevicesChanged", browser->identifier()));

        const int answersBefore = m_answers;
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(!mainView()->isPageReleased());
        QVERIFY(mainPage());
        QVERIFY(pageAnswered(mainPage()));
        // The reloaded page asked the host once more, so the handler count rose by exactly one.
        QCOMPARE(m_answers, answersBefore + 1);
        QVERIFY(mainPage()->renderProcessPid() > 0);
        QCOMPARE(m_client->mainBrowser(), browser);
        QCOMPARE(mainPage()->url().toString(), Window::startAddress());
        // Showing again loads the page without any further release signal.
        QCOMPARE(released.count(), 1);
    }

    void showingBeforeTheDelayKeepsThePage()
    {
        // A 60 s delay makes sure that showing the window again beats the timer.
        IdlePageRelease release(
            m_window.get(), [this] { return m_window->pageViews(); }, std::chrono::milliseconds(60000));
        m_window->hide();
        QVERIFY(release.isWaiting());
        m_window->show();
        QVERIFY(!release.isWaiting());
        QVERIFY(!mainView()->isPageReleased());
    }

    void keptPageStaysUntilItsRuleEnds()
    {
        // The music page in a pop-up view, registered under its address as the host sends its events there.
        m_window->dofunc(
            "OpenView", QJsonObject { { "Url", kMusicPage }, { "Width", "400" }, { "Height", "300" } }, nullptr);
        PopWidget* popup = m_window->popupViews().value(kMusicPage);
        QVERIFY(popup);
        auto* musicView = static_cast<WebEngineView*>(popup->view());
        // Waits until the client has registered the pop-up's shown browser under the music
        // address, which the keep rule needs.
        QTRY_VERIFY_WITH_TIMEOUT(m_client->pageBrowsers().value(kMusicPage) == musicView->shownBrowser(), kTimeout);
        QVERIFY(pageAnswered(musicView->ownBrowser()->page()));

        bool playing = true;
        // The rule reads playing by reference, so flipping the local later ends it.
        IdlePageRelease release(
            m_window.get(), [this] { return m_window->pageViews(); }, std::chrono::milliseconds(300));
        release.addKeepRule(
            "music lighting", IdlePageRelease::keepPageWhile(*m_client, kMusicPage, [&playing] { return playing; }));
        QSignalSpy released(&release, &IdlePageRelease::pagesReleased);
        popup->hide();
        m_window->hide();
        // The first release takes the main page only, because the rule still keeps the music page.
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, kTimeout);
        QVERIFY(mainView()->isPageReleased());
        QVERIFY(!musicView->isPageReleased());
        // Still waiting, to let the music page go once the music stops.
        QVERIFY(release.isWaiting());
        QVERIFY(pageAnswered(musicView->ownBrowser()->page()));

        playing = false;
        // Once the rule ends, the waiting release lets the music page go as a second release.
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 2, kTimeout);
        QVERIFY(musicView->isPageReleased());
        QVERIFY(!release.isWaiting());

        popup->show();
        // Showing the pop-up brings its page back, and the page asks the host again.
        QVERIFY(!musicView->isPageReleased());
        QVERIFY(pageAnswered(musicView->ownBrowser()->page()));
    }
};

int main(int argc, char** argv)
{
    // Without an X display the test exits with status 77 instead of running.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "SKIP: the real browser needs an X display (run under xvfb-run -a)\n");
        return 77;
    }
    // Both theme pages are served as kPage, so the main page and the music pop-up each ask for the
    // device list when they load.
    support::EngineSetup setup(
        argc, argv, { { "theme/tessavine/client.html", kPage }, { "theme/black/client.html", kPage } });
    if (!setup.isValid())
        return 1;
    QApplication app(setup.argc(), setup.argv());
    TestIdlePageRelease test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_idle_page_release.moc"
