/*
 * Tests how host events reach pages, using a headless engine in place of a real browser. Each test
 * builds a Fixture, which is one main view on the main page. A PageEvents callback is registered
 * on a browser under an event name. An event is then raised through HostEvents, either by name
 * with send or through a Push method, and the test checks what the callback or the browser's
 * received-message log holds. Some tests first make a pop-up the querying browser with
 * clientRequest, navigate away, or close the main browser, and then check where the event goes.
 */
#include "engine/browser_client.h"
#include "engine/headless/headless_browser.h"
#include "engine/headless/headless_engine.h"
#include "engine/headless/headless_view.h"
#include "window/host_events.h"

#include <QtTest>

using namespace engine;
using namespace engine::headless;

namespace {

// A page that records every event it registered for.
struct PageEvents {
    QList<QPair<QString, QJsonArray>> events;
    void listen(HeadlessBrowser* browser, const QString& name)
    {
        // Keeps each call's name and JSON arguments in arrival order, so tests can count
        // deliveries and compare arguments exactly.
        browser->setMessageCallback(name, [this](const QString& n, const QJsonArray& args) -> std::optional<bool> {
            events.append({ n, args });
            return std::nullopt;
        });
    }
};

// One main window with a headless view showing the main page.
struct Fixture {
    // Members are built in declaration order: events and engine both take the client, views takes
    // the engine, and the view is created last in the constructor body.
    BrowserClient client;
    HostEvents events { client };
    HeadlessEngine engine { &client };
    HeadlessViewFactory views { &engine };
    QWidget window;
    View* view = nullptr;

    Fixture()
    {
        // The page key is set before the view is created and navigated, the same order
        // reachesEachPageOnce uses for its pop-up.
        client.setPageKey(QStringLiteral("http://app/main"));
        view = views.createView(&window);
        view->resize(100, 100);
        view->navigateTo(QUrl(QStringLiteral("http://app/main")));
    }
    std::shared_ptr<HeadlessBrowser> main() const { return engine.mainBrowser(); }
};

} // namespace

class TestHostEvents : public QObject {
    Q_OBJECT
private slots:
    // Each event a family raises by name reaches its recipient with its arguments.
    void familyEventsByName_data()
    {
        // The received column is what the page sees, which can differ from args.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QJsonArray>("received");
        QTest::newRow("DevicesChanged") << "DevicesChanged" << QVariantList { 2 } << QJsonArray { 2 };
        // Bytes 00 1a ff arrive as a null first argument followed by the string "0,1a,ff":
        // lowercase hex per byte with no leading zero, joined by commas.
        QTest::newRow("OnDeviceData") << "OnDeviceData" << QVariantList { QByteArray::fromHex("001aff") }
                                      << QJsonArray { QJsonValue(), QStringLiteral("0,1a,ff") };
        // Only the first argument reaches the page; the second ("x") is dropped.
        QTest::newRow("OnBrowserMsg") << "OnBrowserMsg" << QVariantList { QStringLiteral("hi"), QStringLiteral("x") }
                                      << QJsonArray { QStringLiteral("hi") };
        QTest::newRow("onSwitchVirtualDevice") << "onSwitchVirtualDevice" << QVariantList {} << QJsonArray {};
        QTest::newRow("navStateChanged") << "navStateChanged" << QVariantList { true, false }
                                         << QJsonArray { true, false };
        QTest::newRow("currentPropChanged") << "currentPropChanged" << QVariantList { 3, 1 } << QJsonArray { 3, 1 };
        QTest::newRow("RefreshDownState") << "RefreshDownState" << QVariantList { 10, 5, QStringLiteral("/u/f") }
                                          << QJsonArray { 10, 5, QStringLiteral("/u/f") };
        QTest::newRow("DeviceReapplied") << "DeviceReapplied" << QVariantList { QStringLiteral("TSV-M"), 3 }
                                         << QJsonArray { QStringLiteral("TSV-M"), 3 };
        QTest::newRow("ProfileActivated") << "ProfileActivated"
                                          << QVariantList { QStringLiteral("TSV-M"), QStringLiteral("Game") }
                                          << QJsonArray { QStringLiteral("TSV-M"), QStringLiteral("Game") };
        QTest::newRow("GameModeChanged") << "GameModeChanged"
                                         << QVariantList { QStringLiteral("{\"On\":true,\"Mode\":1,\"Devices\":[]}") }
                                         << QJsonArray { QStringLiteral("{\"On\":true,\"Mode\":1,\"Devices\":[]}") };
        // The second argument is a page address and is not passed on. musicDataGoesOnlyToItsPage
        // shows it picks the receiving page.
        QTest::newRow("OnRGBMusicData") << "OnRGBMusicData"
                                        << QVariantList { QStringLiteral("V()"), QStringLiteral("http://app/main") }
                                        << QJsonArray { QStringLiteral("V()") };
    }
    void familyEventsByName()
    {
        QFETCH(QString, name);
        QFETCH(QVariantList, args);
        QFETCH(QJsonArray, received);
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), name);
        // send returns true for a name the host raises, and delivery is synchronous here, so the
        // count can be checked at once.
        QVERIFY(f.events.send(name, args));
        QCOMPARE(page.events.size(), 1);
        QCOMPARE(page.events[0].second, received);
    }

    // Names send refuses: page-only events, other page events, and a name that differs from
    // DevicesChanged only in case, so matching is case-sensitive.
    void namesTheHostDoesNotSend_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("raised by pages only") << "mouseMove";
        QTest::newRow("other page event") << "macroItem";
        QTest::newRow("unknown") << "devicesChanged";
    }
    void namesTheHostDoesNotSend()
    {
        QFETCH(QString, name);
        Fixture f;
        const int before = f.main()->receivedMessages().size();
        QVERIFY(!f.events.send(name, {}));
        // A refused name must not reach the browser at all, so its whole message log is compared,
        // not only the callbacks.
        QCOMPARE(f.main()->receivedMessages().size(), before);
    }

    // Events for every page: the main page and a page of the registry each hear it once.
    void reachesEachPageOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("OnBrowserMsg") << "OnBrowserMsg" << QVariantList { QStringLiteral("hello"), QStringLiteral("x") };
        QTest::newRow("GameModeChanged") << "GameModeChanged" << QVariantList { QStringLiteral("hello") };
    }
    void reachesEachPageOnce()
    {
        QFETCH(QString, name);
        QFETCH(QVariantList, args);
        Fixture f;
        // The key is switched to the pop-up address before creating that browser, so the pop-up is
        // a registered page alongside the main one.
        f.client.setPageKey(QStringLiteral("http://app/pop"));
        auto popup = f.engine.createBrowser(nullptr, QStringLiteral("http://app/pop"));
        PageEvents mainPage;
        PageEvents popupPage;
        mainPage.listen(f.main().get(), name);
        popupPage.listen(popup.get(), name);
        QVERIFY(f.events.send(name, args));
        QCOMPARE(mainPage.events.size(), 1);
        QCOMPARE(popupPage.events.size(), 1);
        // For OnBrowserMsg the extra "x" is dropped here too; GameModeChanged passes its single
        // "hello" unchanged.
        QCOMPARE(mainPage.events[0].second, QJsonArray { QStringLiteral("hello") });
    }

    void musicDataGoesOnlyToItsPage()
    {
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), QStringLiteral("OnRGBMusicData"));
        f.events.PushMusicData(QStringLiteral("VisualizeMusice({})"), QStringLiteral("http://app/music"));
        QVERIFY(page.events.isEmpty());
        f.events.PushMusicData(QStringLiteral("VisualizeMusice({})"), QStringLiteral("http://app/main"));
        QCOMPARE(page.events.size(), 1);
    }

    void emptyDeviceDataSendsNothing()
    {
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), QStringLiteral("OnDeviceData"));
        // An empty byte array produces no OnDeviceData at all, rather than an event with an empty
        // string.
        f.events.PushDeviceData(QByteArray());
        QVERIFY(page.events.isEmpty());
    }

    void navigationDropsRegistrations()
    {
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), QStringLiteral("DevicesChanged"));
        f.events.PushDevicesChanged(2);
        // Navigating drops the page's registrations, so the second push (1) never reaches the
        // callback.
        f.main()->loadUrl(QStringLiteral("http://app/next"));
        f.events.PushDevicesChanged(1);
        QCOMPARE(page.events.size(), 1);
        QCOMPARE(page.events[0].second, QJsonArray { 2 });
        // The browser's own log still ends with DevicesChanged, so the host kept sending and only
        // the registration was lost.
        QCOMPARE(f.main()->receivedMessages().last().name(), QStringLiteral("DevicesChanged"));
    }

    void eventsNeedAMainBrowser()
    {
        Fixture f;
        auto main = f.main();
        main->close();
        // Closing the main browser leaves the client with none, and the Push methods then deliver
        // nothing, not even to the closed browser.
        QVERIFY(!f.client.mainBrowser());
        const int before = main->receivedMessages().size();
        f.events.PushDevicesChanged(2);
        f.events.PushNavState(true, false);
        QCOMPARE(main->receivedMessages().size(), before);
    }

    void updateStateGoesToTheQueryBrowser()
    {
        Fixture f;
        f.client.setPageKey(QStringLiteral("http://app/pop"));
        auto popup = f.engine.createBrowser(nullptr, QStringLiteral("http://app/pop"));
        // A client request from the pop-up makes it the browser that update state answers go to.
        popup->clientRequest(QStringLiteral("{\"FuncName\":\"x\"}"), {});
        f.events.PushUpdateState(QStringLiteral("5"));
        QCOMPARE(popup->receivedMessages().last().name(), QStringLiteral("RefreshUpdateState"));
        // The main page's log still ends with navStateChanged, so RefreshUpdateState went only to
        // the pop-up.
        QCOMPARE(f.main()->receivedMessages().last().name(), QStringLiteral("navStateChanged"));
    }

    // Engine callbacks become events: navigation state to the main page, download progress to its browser.
    void engineCallbacksBecomeEvents()
    {
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), QStringLiteral("RefreshDownState"));
        f.client.onDownloadUpdated(f.main(), 400, 100, QStringLiteral("/app/update/p.pkg"), false);
        // The finished download (400 of 400, done) is reported as 100, 100 rather than 400, 400,
        // as the second comparison shows.
        f.client.onDownloadUpdated(f.main(), 400, 400, QStringLiteral("/app/update/p.pkg"), true);
        QCOMPARE(page.events.size(), 2);
        QCOMPARE(page.events[0].second, (QJsonArray { 400, 100, QStringLiteral("/app/update/p.pkg") }));
        QCOMPARE(page.events[1].second, (QJsonArray { 100, 100, QStringLiteral("/app/update/p.pkg") }));

        // A loading-state change on the main browser arrives there as navStateChanged.
        f.client.onLoadingStateChange(f.main(), true, false);
        QCOMPARE(f.main()->receivedMessages().last().name(), QStringLiteral("navStateChanged"));
    }

    void eventsFromWorkerThreadsArriveOnTheGuiThread()
    {
        Fixture f;
        PageEvents page;
        page.listen(f.main().get(), QStringLiteral("RefreshUpdateState"));
        // The main page makes a request so that it becomes the target for RefreshUpdateState.
        f.main()->clientRequest(QStringLiteral("{\"FuncName\":\"x\"}"), {});
        std::unique_ptr<QThread> worker(
            QThread::create([&f] { f.events.send(QStringLiteral("RefreshUpdateState"), { QStringLiteral("60") }); }));
        worker->start();
        worker->wait();
        // QTRY is needed because the event is queued from the worker and is only delivered once
        // the GUI thread's event loop runs.
        QTRY_COMPARE(page.events.size(), 1);
        QCOMPARE(page.events[0].second, QJsonArray { QStringLiteral("60") });
    }
};

QTEST_MAIN(TestHostEvents)
#include "tst_host_events.moc"
