/*
 * Tests how BrowserClient splits page queries between a query interceptor and the headless view.
 * Each test builds a Fixture that navigates a view to the main page, then drives the engine's main
 * browser through clientRequest. Queries the interceptor takes are answered or dropped there. The
 * rest arrive on the view's jsMessage signal with a callback whose answer reaches the page's
 * result function. Tests also cover delivery from another thread, the page registry keyed by
 * setPageKey, and queries ending on navigation.
 */
#include "engine/browser_client.h"
#include "engine/headless/headless_browser.h"
#include "engine/headless/headless_engine.h"
#include "engine/headless/headless_view.h"

#include <QtTest>

using namespace engine;
using namespace engine::headless;

namespace {

// Takes the queries that start with "take", answering those that end with "answer".
struct RecordingInterceptor : QueryInterceptor {
    QList<QPair<QWidget*, QString>> taken;
    // Returning false leaves the query to the normal path. "take silently" is recorded and claimed
    // but never answered, so its page hears nothing.
    bool interceptQuery(QWidget* topWindow, const QString& request, const QueryCallbackPtr& callback) override
    {
        if (!request.startsWith(QLatin1String("take")))
            return false;
        taken.append({ topWindow, request });
        if (request.endsWith(QLatin1String("answer")))
            callback->success(QStringLiteral("taken"));
        return true;
    }
};

// One main window with a headless view showing the main page.
struct Fixture {
    RecordingInterceptor interceptor;
    // Members are built in declaration order and destroyed in reverse, so each pointer handed to a
    // later member stays valid for as long as that member lives: interceptor to client, client to
    // engine, engine to factory.
    BrowserClient client { &interceptor };
    HeadlessEngine engine { &client };
    HeadlessViewFactory views { &engine };
    QWidget window;
    View* view = nullptr;
    QList<QPair<QString, QueryCallbackPtr>> messages;

    Fixture()
    {
        // The key is set before navigating; pageRegistryKeepsTheFirstBrowser expects the main
        // browser to be registered under this same key.
        client.setPageKey(QStringLiteral("http://app/main"));
        view = views.createView(&window);
        view->resize(100, 100);
        // The callback is stored with its text so that a test can answer the query later, after
        // other steps.
        QObject::connect(view, &View::jsMessage, [this](const QString& text, QueryCallbackPtr callback) {
            messages.append({ text, callback });
        });
        view->navigateTo(QUrl(QStringLiteral("http://app/main")));
    }
    std::shared_ptr<HeadlessBrowser> main() const { return engine.mainBrowser(); }
};

} // namespace

class TestBrowserClient : public QObject {
    Q_OBJECT
private slots:
    // The interceptor sees queries first, with the querying window; what it takes never reaches the view.
    void interceptedQueriesStayOffTheQueue()
    {
        Fixture f;
        QList<QueryResult> results;
        const auto collect = [&](const QueryResult& r) { results.append(r); };
        // Of these three requests, two start with "take" and only the first also ends with
        // "answer". The interceptor should record two, the page should get one result, "taken",
        // and only "pass" should reach the view.
        f.main()->clientRequest(QStringLiteral("take and answer"), collect);
        f.main()->clientRequest(QStringLiteral("take silently"), collect);
        f.main()->clientRequest(QStringLiteral("pass"), collect);
        // Flushes any deliveries that were posted rather than made directly, so the counts below
        // are final.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.interceptor.taken.size(), 2);
        // The window passed to the interceptor is the one the fixture's view was created in.
        QCOMPARE(f.interceptor.taken[0].first, &f.window);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].text, QStringLiteral("taken"));
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].first, QStringLiteral("pass"));
        QCOMPARE(f.client.topWindow(), &f.window);
    }

    void otherQueriesReachTheViewAndAnswerThePage()
    {
        Fixture f;
        QList<QueryResult> results;
        // This text does not start with "take", so the interceptor declines it. It reaches
        // messages without flushing posted events, because the request comes from the GUI thread.
        f.main()->clientRequest(
            QStringLiteral("{\"FuncName\":\"x\"}"), [&](const QueryResult& r) { results.append(r); });
        QCOMPARE(f.messages.size(), 1);
        // The view records which browser issued the query it is handling.
        QCOMPARE(f.view->queryBrowser(), BrowserPtr(f.main()));
        // A failure answer still reaches the page, here with text "no".
        f.messages[0].second->failure(0, QStringLiteral("no"));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].text, QStringLiteral("no"));
    }

    void queriesFromOtherThreadsArePosted()
    {
        Fixture f;
        QThread* gui = QThread::currentThread();
        QThread* emittedOn = nullptr;
        // A second connection records which thread runs the signal's slots.
        QObject::connect(f.view, &View::jsMessage,
            [&emittedOn](const QString&, QueryCallbackPtr) { emittedOn = QThread::currentThread(); });
        std::unique_ptr<QThread> engineThread(QThread::create(
            [&f] { f.view->deliverPageMessage(std::make_unique<MessageEvent>(QStringLiteral("q"), nullptr)); }));
        engineThread->start();
        engineThread->wait();
        // Immediately after the thread finishes nothing has arrived, because the message was
        // posted to the GUI thread. QTRY_COMPARE runs the event loop until it is delivered there.
        QVERIFY(f.messages.isEmpty());
        QTRY_COMPARE(f.messages.size(), 1);
        QCOMPARE(emittedOn, gui);
    }

    void pageRegistryKeepsTheFirstBrowser()
    {
        Fixture f;
        auto second = f.engine.createBrowser(nullptr, QStringLiteral("http://app/other"));
        // Creating a second browser leaves the main key bound to the main browser.
        QCOMPARE(f.client.pageBrowsers().value(QStringLiteral("http://app/main")), BrowserPtr(f.main()));
        f.client.setPageKey(QStringLiteral("http://app/pop"));
        // Under the new key the second browser reloads first, so the main browser's later reload
        // must not replace it. Closing the second browser removes the entry.
        second->reload();
        f.main()->reload();
        QCOMPARE(f.client.pageBrowsers().value(QStringLiteral("http://app/pop")), BrowserPtr(second));
        second->close();
        QVERIFY(!f.client.pageBrowsers().contains(QStringLiteral("http://app/pop")));
    }

    void navigationCancelsTheDocumentsQueries()
    {
        Fixture f;
        QList<QueryResult> results;
        f.main()->clientRequest(
            QStringLiteral("{\"FuncName\":\"x\"}"), [&](const QueryResult& r) { results.append(r); });
        // Makes sure the query has reached the view before navigating away.
        QCoreApplication::sendPostedEvents();
        f.main()->loadUrl(QStringLiteral("http://app/next"));
        // Answering after the navigation must reach neither the page nor the router's pending set.
        f.messages[0].second->success(QStringLiteral("late"));
        QVERIFY(results.isEmpty());
        QCOMPARE(f.client.router()->pendingCount(), 0);
    }
};

QTEST_MAIN(TestBrowserClient)
#include "tst_browser_client.moc"
