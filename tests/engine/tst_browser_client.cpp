#include "engine/browser_client.h"
#include "engine/headless/headless_browser.h"
#include "engine/headless/headless_engine.h"
#include "engine/headless/headless_view.h"

#include <QtTest>

using namespace engine;
using namespace engine::headless;

namespace {

struct RecordingPlacement : WindowPlacement {
    QList<QVector<int>> moves;
    int minimiseToggles = 0;
    void moveWindow(QWidget*, int dx, int dy, int w, int h) override { moves.append({ dx, dy, w, h }); }
    void toggleMinimized(QWidget*) override { ++minimiseToggles; }
};

// A page that records every event it registered for.
struct PageEvents {
    QList<QPair<QString, QJsonArray>> events;
    void listen(HeadlessBrowser* browser, const QString& name)
    {
        browser->setMessageCallback(name, [this](const QString& n, const QJsonArray& args) -> std::optional<bool> {
            events.append({ n, args });
            return std::nullopt;
        });
    }
};

// One main window with a headless view showing the main page.
struct Fixture {
    RecordingPlacement placement;
    BrowserClient client { &placement };
    HeadlessEngine engine { &client };
    HeadlessViewFactory views { &engine };
    QWidget window;
    View* view = nullptr;
    QList<QPair<QString, QueryCallbackPtr>> messages;

    Fixture()
    {
        client.setPageKey(QStringLiteral("http://app/main"));
        view = views.createView(&window);
        view->resize(100, 100);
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
    void moveWindowQueries_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("moves");
        QTest::newRow("four numbers") << QStringLiteral("MoveWindow 10,-20,800,600") << true;
        QTest::newRow("any separator") << QStringLiteral("MoveWindow(10,-20,800,600)") << true;
        QTest::newRow("three numbers") << QStringLiteral("MoveWindow 10,-20,800") << false;
        QTest::newRow("five numbers") << QStringLiteral("MoveWindow 10,-20,800,600,1") << false;
        QTest::newRow("empty part") << QStringLiteral("MoveWindow 10,,20,800,600") << false;
    }
    void moveWindowQueries()
    {
        QFETCH(QString, request);
        QFETCH(bool, moves);
        Fixture f;
        QList<QueryResult> results;
        f.main()->clientRequest(request, [&](const QueryResult& r) { results.append(r); });
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.placement.moves.size(), moves ? 1 : 0);
        QCOMPARE(results.size(), moves ? 1 : 0);
        if (moves) {
            QCOMPARE(f.placement.moves[0], (QVector<int> { 10, -20, 800, 600 }));
            QVERIFY(results[0].success);
            QCOMPARE(results[0].text, QString());
        }
        QCOMPARE(f.client.topWindow(), &f.window);
    }

    void minimiseQueryIsExact()
    {
        Fixture f;
        f.main()->clientRequest(QStringLiteral("{\"FuncName\":\"MinisizeWindow\"}"), {});
        f.main()->clientRequest(QStringLiteral("{\"FuncName\": \"MinisizeWindow\"}"), {});
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.placement.minimiseToggles, 1);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].first, QStringLiteral("{\"FuncName\": \"MinisizeWindow\"}"));
    }

    void otherQueriesReachTheViewAndAnswerThePage()
    {
        Fixture f;
        QList<QueryResult> results;
        f.main()->clientRequest(
            QStringLiteral("{\"FuncName\":\"x\"}"), [&](const QueryResult& r) { results.append(r); });
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.view->queryBrowser(), BrowserPtr(f.main()));
        f.messages[0].second->failure(0, QStringLiteral("no"));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].text, QStringLiteral("no"));
    }

    void queriesFromOtherThreadsArePosted()
    {
        Fixture f;
        QThread* gui = QThread::currentThread();
        QThread* emittedOn = nullptr;
        QObject::connect(f.view, &View::jsMessage,
            [&emittedOn](const QString&, QueryCallbackPtr) { emittedOn = QThread::currentThread(); });
        std::unique_ptr<QThread> engineThread(QThread::create(
            [&f] { f.view->deliverPageMessage(std::make_unique<MessageEvent>(QStringLiteral("q"), nullptr)); }));
        engineThread->start();
        engineThread->wait();
        QVERIFY(f.messages.isEmpty());
        QTRY_COMPARE(f.messages.size(), 1);
        QCOMPARE(emittedOn, gui);
    }

    void pageRegistryKeepsTheFirstBrowser()
    {
        Fixture f;
        auto second = f.engine.createBrowser(nullptr, QStringLiteral("http://app/other"));
        QCOMPARE(f.client.pageBrowsers().value(QStringLiteral("http://app/main")), BrowserPtr(f.main()));
        f.client.setPageKey(QStringLiteral("http://app/pop"));
        second->reload();
        f.main()->reload();
        QCOMPARE(f.client.pageBrowsers().value(QStringLiteral("http://app/pop")), BrowserPtr(second));
        second->close();
        QVERIFY(!f.client.pageBrowsers().contains(QStringLiteral("http://app/pop")));
    }

    void browserMessageReachesEachPageOnce()
    {
        Fixture f;
        f.client.setPageKey(QStringLiteral("http://app/pop"));
        auto popup = f.engine.createBrowser(nullptr, QStringLiteral("http://app/pop"));
        PageEvents mainPage;
        PageEvents popupPage;
        mainPage.listen(f.main().get(), QStringLiteral("OnBrowserMsg"));
        popupPage.listen(popup.get(), QStringLiteral("OnBrowserMsg"));
        f.client.PushBrowserMsg(QStringLiteral("hello"), QStringLiteral("ignored"));
        QCOMPARE(mainPage.events.size(), 1);
        QCOMPARE(popupPage.events.size(), 1);
        QCOMPARE(mainPage.events[0].second, QJsonArray { QStringLiteral("hello") });
    }

    void musicDataGoesOnlyToItsPage()
    {
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), QStringLiteral("OnRGBMusicData"));
        f.client.PushMusicData(QStringLiteral("VisualizeMusice({})"), QStringLiteral("http://app/music"));
        QVERIFY(page.events.isEmpty());
        f.client.PushMusicData(QStringLiteral("VisualizeMusice({})"), QStringLiteral("http://app/main"));
        QCOMPARE(page.events.size(), 1);
    }

    void deviceDataText()
    {
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), QStringLiteral("OnDeviceData"));
        f.client.PushDeviceData(QByteArray::fromHex("001aff"));
        QCOMPARE(page.events.size(), 1);
        QCOMPARE(page.events[0].second, (QJsonArray { QJsonValue(), QStringLiteral("0,1a,ff") }));
    }

    void navigationDropsRegistrations()
    {
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), QStringLiteral("DevicesChanged"));
        f.client.PushDevicesChanged(2);
        f.main()->loadUrl(QStringLiteral("http://app/next"));
        f.client.PushDevicesChanged(1);
        QCOMPARE(page.events.size(), 1);
        QCOMPARE(page.events[0].second, QJsonArray { 2 });
        QCOMPARE(f.main()->receivedMessages().last().name(), QStringLiteral("DevicesChanged"));
    }

    void navigationCancelsTheDocumentsQueries()
    {
        Fixture f;
        QList<QueryResult> results;
        f.main()->clientRequest(
            QStringLiteral("{\"FuncName\":\"x\"}"), [&](const QueryResult& r) { results.append(r); });
        QCoreApplication::sendPostedEvents();
        f.main()->loadUrl(QStringLiteral("http://app/next"));
        f.messages[0].second->success(QStringLiteral("late"));
        QVERIFY(results.isEmpty());
        QCOMPARE(f.client.router()->pendingCount(), 0);
    }

    void eventsNeedAMainBrowser()
    {
        Fixture f;
        auto main = f.main();
        main->close();
        QVERIFY(!f.client.mainBrowser());
        const int before = main->receivedMessages().size();
        f.client.PushDevicesChanged(2);
        f.client.PushNavState(true, false);
        QCOMPARE(main->receivedMessages().size(), before);
    }

    void updateStateGoesToTheQueryBrowser()
    {
        Fixture f;
        f.client.setPageKey(QStringLiteral("http://app/pop"));
        auto popup = f.engine.createBrowser(nullptr, QStringLiteral("http://app/pop"));
        popup->clientRequest(QStringLiteral("{\"FuncName\":\"x\"}"), {});
        f.client.PushUpdateState(QStringLiteral("5"));
        QCOMPARE(popup->receivedMessages().last().name(), QStringLiteral("RefreshUpdateState"));
        QCOMPARE(f.main()->receivedMessages().last().name(), QStringLiteral("navStateChanged"));
    }

    void eventsFromWorkerThreadsArriveOnTheGuiThread()
    {
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), QStringLiteral("RefreshUpdateState"));
        f.main()->clientRequest(QStringLiteral("{\"FuncName\":\"x\"}"), {});
        std::unique_ptr<QThread> worker(QThread::create(
            [&f] { f.client.pushHostEvent(QStringLiteral("RefreshUpdateState"), { QStringLiteral("60") }); }));
        worker->start();
        worker->wait();
        QTRY_COMPARE(page.events.size(), 1);
        QCOMPARE(page.events[0].second, QJsonArray { QStringLiteral("60") });
    }
};

QTEST_MAIN(TestBrowserClient)
#include "tst_browser_client.moc"
