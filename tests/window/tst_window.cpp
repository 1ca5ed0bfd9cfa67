/*
 * Tests the main Window as the page drives it: JSON requests with a FuncName, raw text commands,
 * host events, pop-up views, key shortcuts and closing. The Fixture builds the client chain over a
 * headless engine, hands a Window its services and records every named event that reaches the main
 * page. Fixture::request sends one request, flushes only message events and returns what the page
 * was told, as "success:", "failure:" or "none". Command families plug in through the window's
 * dispatcher. A family's routes work only while its object lives.
 */
#include "engine/headless/headless_browser.h"
#include "engine/headless/headless_engine.h"
#include "engine/headless/headless_view.h"
#include "platform/fake/fake_keyboard_layout.h"
#include "window/text_commands.h"
#include "window/window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using namespace engine;
using namespace engine::headless;

namespace {

// What the page saw for one request: "success:text", "failure:text" or "none".
struct Outcome {
    // Stays "none" when the request's callback never ran, which is how a dropped or unanswered
    // request shows.
    QString text = QStringLiteral("none");
};

struct Fixture {
    // Declared before window, so the window is destroyed first while the services it points at
    // still exist.
    WindowTextCommands textCommands;
    BrowserClient client { &textCommands };
    HeadlessEngine engine { &client };
    HeadlessViewFactory views { &engine };
    FakeKeyboardLayout keyboard;
    QTemporaryDir appDir;
    std::unique_ptr<Window> window;
    QList<QPair<QString, QJsonArray>> events;

    Fixture()
    {
        WindowServices services;
        services.client = &client;
        services.views = &views;
        services.keyboard = &keyboard;
        // The trailing slash matters: pageFolder and loadurl paths are built by appending to this
        // folder.
        services.appFolder = appDir.path() + QLatin1Char('/');
        window = std::make_unique<Window>(services);
        // Records the name and arguments of every event the window passes to the main page.
        for (const QString& name : CallbackRegistry::eventNames()) {
            page()->setMessageCallback(name, [this](const QString& n, const QJsonArray& args) -> std::optional<bool> {
                events.append({ n, args });
                return std::nullopt;
            });
        }
    }
    std::shared_ptr<HeadlessBrowser> page() const { return engine.mainBrowser(); }

    QString request(const QString& text)
    {
        // The outcome is shared with the callback, so a callback run after request returns still
        // writes to live memory.
        auto outcome = std::make_shared<Outcome>();
        page()->clientRequest(text, [outcome](const QueryResult& r) {
            outcome->text = (r.success ? QStringLiteral("success:") : QStringLiteral("failure:")) + r.text;
        });
        // Only message events are flushed, leaving other posted work, such as a deferred show, for
        // later.
        QCoreApplication::sendPostedEvents(nullptr, MessageEvent::eventType());
        return outcome->text;
    }
};

// A command family as the device and profile families are built.
class EchoFamily : public QObject {
    Q_OBJECT
public:
    // Replies kept unanswered by CustomButton, so the test can answer them afterwards.
    QList<ReplyFn> kept;
    void GetDevicesList(const QJsonObject& request, ReplyFn reply)
    {
        // Answers at once. Success comes from the request's "ok" member, which counts as false
        // when missing. The text is its Version member read as text, so a number 7 becomes "7".
        reply(request.value(QLatin1String("ok")).toBool(), commandArgument(request, QStringLiteral("Version")));
    }
    // Keeps the reply without answering, which leaves the request awaited.
    void CustomButton(const QJsonObject&, ReplyFn reply) { kept.append(reply); }
};

} // namespace

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void requests_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("outcome");
        // Text that is not a JSON object, an object without a string FuncName, or a name in the
        // wrong case gets no answer.
        QTest::newRow("not json") << QStringLiteral("goback") << QStringLiteral("none");
        QTest::newRow("array") << QStringLiteral("[{\"FuncName\":\"goback\"}]") << QStringLiteral("none");
        QTest::newRow("no FuncName") << QStringLiteral("{\"Func\":\"goback\"}") << QStringLiteral("none");
        QTest::newRow("unknown") << QStringLiteral("{\"FuncName\":\"GoBack\"}") << QStringLiteral("none");
        QTest::newRow("numeric name") << QStringLiteral("{\"FuncName\":14}") << QStringLiteral("none");
        // Known commands answer with fixed texts, and extra members such as "x" are ignored.
        QTest::newRow("goback") << QStringLiteral("{\"FuncName\":\"goback\"}") << QStringLiteral("success:goback");
        QTest::newRow("goforward") << QStringLiteral("{\"FuncName\":\"goforward\",\"x\":1}")
                                   << QStringLiteral("success:goforward");
        QTest::newRow("SetIME") << QStringLiteral("{\"FuncName\":\"SetIME\"}")
                                << QStringLiteral("success:SetIME success!");
        QTest::newRow("CloseX") << QStringLiteral("{\"FuncName\":\"CloseX\"}")
                                << QStringLiteral("success:CloseX sucess");
        // SendMsgToMainBrowser needs a Msg member; a number is enough.
        QTest::newRow("message without Msg")
            << QStringLiteral("{\"FuncName\":\"SendMsgToMainBrowser\",\"Url\":\"u\"}") << QStringLiteral("none");
        QTest::newRow("message") << QStringLiteral("{\"FuncName\":\"SendMsgToMainBrowser\",\"Url\":\"u\",\"Msg\":5}")
                                 << QStringLiteral("success:SendMsgToMainBrowser success");
        // A window or view request with a missing or empty size member is dropped unanswered.
        QTest::newRow("LoginMain without height")
            << QStringLiteral("{\"FuncName\":\"LoginMain\",\"Url\":\"http://x/\",\"width\":\"800\",\"height\":\"\"}")
            << QStringLiteral("none");
        QTest::newRow("OpenView without Height")
            << QStringLiteral("{\"FuncName\":\"OpenView\",\"Url\":\"http://x/\",\"Width\":300}")
            << QStringLiteral("none");
        // Device commands exist only once a family routes them, so without one GetDevicesList is
        // unknown.
        QTest::newRow("family not plugged in")
            << QStringLiteral("{\"FuncName\":\"GetDevicesList\"}") << QStringLiteral("none");
        QTest::newRow("second saveFileDialog entry")
            << QStringLiteral("{\"FuncName\":\"saveFileDialog\"}") << QStringLiteral("none");
        // The spaced minimise request is neither a window command nor a known function, so the
        // page gets no answer.
        QTest::newRow("minimise with a space")
            << QStringLiteral("{\"FuncName\": \"MinisizeWindow\"}") << QStringLiteral("none");
    }
    void requests()
    {
        QFETCH(QString, request);
        QFETCH(QString, outcome);
        Fixture f;
        QCOMPARE(f.request(request), outcome);
    }

    void familiesPlugInByRoute()
    {
        Fixture f;
        auto family = std::make_unique<EchoFamily>();
        // route binds a function name to a member function of a family object and reports success.
        QVERIFY(
            f.window->dispatcher().route(QStringLiteral("GetDevicesList"), family.get(), &EchoFamily::GetDevicesList));
        QVERIFY(f.window->dispatcher().route(QStringLiteral("CustomButton"), family.get(), &EchoFamily::CustomButton));
        // "ok":true with Version 7 answers "success:7"; without "ok", Version "k" answers
        // "failure:k".
        QCOMPARE(f.request(QStringLiteral("{\"FuncName\":\"GetDevicesList\",\"ok\":true,\"Version\":7}")),
            QStringLiteral("success:7"));
        QCOMPARE(f.request(QStringLiteral("{\"FuncName\":\"GetDevicesList\",\"Version\":\"k\"}")),
            QStringLiteral("failure:k"));

        // A kept reply answers later, once; the request stays awaited until then.
        QList<QueryResult> results;
        f.page()->clientRequest(
            QStringLiteral("{\"FuncName\":\"CustomButton\"}"), [&](const QueryResult& r) { results.append(r); });
        QCoreApplication::sendPostedEvents(nullptr, MessageEvent::eventType());
        // The kept reply has not been called yet, so the router still counts one awaited request.
        QCOMPARE(f.client.router()->awaitedCount(), 1);
        // Only the first call of a reply reaches the page. The second, successful one is ignored,
        // and the recorded result has code 0 even though it failed.
        family->kept.first()(false, QStringLiteral("writeDevices failed!"));
        family->kept.first()(true, QStringLiteral("again"));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].code, 0);

        // Destroying the family drops its routes, so the same request is unknown again and gets no
        // answer.
        family.reset();
        QCOMPARE(f.request(QStringLiteral("{\"FuncName\":\"GetDevicesList\",\"ok\":true}")), QStringLiteral("none"));
    }

    void hostEventsReachTheMainPage()
    {
        Fixture f;
        // A known event name is forwarded to the main page with its arguments. An unknown name is
        // dropped, so only one event is recorded.
        f.window->onHostEvent(QStringLiteral("DevicesChanged"), { 2 });
        f.window->onHostEvent(QStringLiteral("notAnEvent"), {});
        QCOMPARE(f.events.size(), 1);
        QCOMPARE(f.events[0].second, QJsonArray { 2 });
    }

    void messageToMainBrowser()
    {
        Fixture f;
        // The escaped quotes inside Msg are decoded by JSON, so the page receives SwitchMode("1")
        // as the single argument of OnBrowserMsg.
        f.request(
            QStringLiteral("{\"FuncName\":\"SendMsgToMainBrowser\",\"Url\":\"u\",\"Msg\":\"SwitchMode(\\\"1\\\")\"}"));
        QCOMPARE(f.events.size(), 1);
        QCOMPARE(f.events[0].first, QStringLiteral("OnBrowserMsg"));
        QCOMPARE(f.events[0].second, QJsonArray { QStringLiteral("SwitchMode(\"1\")") });
    }

    void maximiseAndRestore()
    {
        Fixture f;
        // Any handled request makes this window the top window, which the text commands act on.
        f.request(QStringLiteral("{\"FuncName\":\"goback\"}")); // makes the window the top window
        const QRect before = f.window->geometry();
        // maxsizeWindow is taken as a text command, so the page gets no answer. The window
        // remembers its geometry and moves to the primary screen's available area.
        QCOMPARE(f.request(QStringLiteral("{\"FuncName\":\"maxsizeWindow\"}")), QStringLiteral("none"));
        QCOMPARE(f.window->savedGeometry(), before);
        QCOMPARE(f.window->geometry().topLeft(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        f.window->move(5, 5);
        // Raw text containing restoreWindow brings back the saved geometry, not the position the
        // window was moved to in between.
        QCOMPARE(f.request(QStringLiteral("restoreWindow please")), QStringLiteral("none"));
        QCOMPARE(f.window->geometry(), before);
    }

    // A file edit whose content mentions a text command is still a file edit.
    void commandObjectsAreNotTextCommands()
    {
        Fixture f;
        QStringList contents;
        // The handler replaces any existing entry for ModifyFileFromStr, so the test sees the
        // exact content the request carried.
        f.window->dispatcher().setHandler(
            QStringLiteral("ModifyFileFromStr"), [&contents](const QJsonObject& request, const Reply& reply) {
                contents.append(commandArgument(request, QStringLiteral("ContentStr")));
                reply.success(QStringLiteral("ModifyFileFromStr success"));
            });
        f.request(QStringLiteral("{\"FuncName\":\"goback\"}"));
        f.window->move(40, 50);
        const QRect before = f.window->geometry();
        QCOMPARE(
            f.request(QStringLiteral(
                "{\"FuncName\":\"ModifyFileFromStr\",\"FilePath\":\"a.xml\",\"ContentStr\":\"<a>restoreWindow</a>\"}")),
            QStringLiteral("success:ModifyFileFromStr success"));
        // The content mentions restoreWindow, yet it reaches the handler as file content and the
        // window stays where it was moved.
        QCOMPARE(contents, QStringList { QStringLiteral("<a>restoreWindow</a>") });
        QCOMPARE(f.window->geometry(), before);
    }

    void loginMainSwitchesPageAndShowsLater()
    {
        Fixture f;
        // width and height arrive as strings and become the window's minimum size.
        f.request(QStringLiteral(
            "{\"FuncName\":\"LoginMain\",\"Url\":\"http://x/login.html\",\"width\":\"600\",\"height\":\"400\"}"));
        // LoginMain hides the window and switches the main page, the page key and the startup URL
        // to the given URL.
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.window->minimumSize(), QSize(600, 400));
        QCOMPARE(f.page()->url(), QStringLiteral("http://x/login.html"));
        QCOMPARE(f.client.pageKey(), QStringLiteral("http://x/login.html"));
        QCOMPARE(f.client.startupUrl(), QStringLiteral("http://x/login.html"));
        // The window shows again later, so this waits instead of checking at once.
        QTRY_VERIFY(f.window->isVisible());
    }

    void loadUrlStaysInTheApplicationFolder()
    {
        Fixture f;
        const QString base = f.appDir.path() + QLatin1Char('/');
        // A relative url is resolved against the application folder and loaded as a file URL.
        f.request(QStringLiteral("{\"FuncName\":\"loadurl\",\"url\":\"pages/a.html\"}"));
        QCOMPARE(f.page()->url(), QStringLiteral("file://") + base + QStringLiteral("pages/a.html"));
        // A path that leads out of the application folder, or a missing url, leaves the page where
        // it was.
        f.request(QStringLiteral("{\"FuncName\":\"loadurl\",\"url\":\"../../etc/passwd\"}"));
        QCOMPARE(f.page()->url(), QStringLiteral("file://") + base + QStringLiteral("pages/a.html"));
        f.request(QStringLiteral("{\"FuncName\":\"loadurl\"}"));
        QCOMPARE(f.page()->url(), QStringLiteral("file://") + base + QStringLiteral("pages/a.html"));
    }

    void popupViews()
    {
        Fixture f;
        const QString open
            = QStringLiteral("{\"FuncName\":\"OpenView\",\"Url\":\"http://x/pop\",\"Width\":300,\"Height\":\"200\"}");
        // OpenView gets no answer. The same request a second time adds no second pop-up.
        QCOMPARE(f.request(open), QStringLiteral("none"));
        QCOMPARE(f.request(open), QStringLiteral("none"));
        QCOMPARE(f.window->popupViews().size(), 1);
        PopWidget* popup = f.window->popupViews().first();
        // Width as a number and Height as a string are both read, giving 300 by 200.
        QCOMPARE(popup->size(), QSize(300, 200));
        // The new pop-up's view becomes the client's listener, and its browser joins the main one,
        // making two page browsers.
        QCOMPARE(f.client.listener(), static_cast<Listener*>(popup->view()));
        QCOMPARE(f.client.pageBrowsers().size(), 2);

        // Activating the pop-up makes it the current one, which CloseView then closes.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(popup, &activate);
        QCOMPARE(f.window->currentPopup(), popup);
        QCOMPARE(f.request(QStringLiteral("{\"FuncName\":\"CloseView\"}")), QStringLiteral("none"));
        QVERIFY(f.window->popupViews().isEmpty());
        // After CloseView, the listener and the top window return to the main view and main
        // window.
        QCOMPARE(f.client.listener(), static_cast<Listener*>(f.window->mainView()));
        QCOMPARE(f.client.topWindow(), f.window.get());
    }

    void setImeAsksForTheUsLayout()
    {
        Fixture f;
        // With only a German layout present, SetIME asks the keyboard for the US layout and
        // answers its fixed text.
        f.keyboard.setLayouts({ QStringLiteral("de") });
        QCOMPARE(f.request(QStringLiteral("{\"FuncName\":\"SetIME\"}")), QStringLiteral("success:SetIME success!"));
        QCOMPARE(f.keyboard.requests(), QStringList { QStringLiteral("us") });
    }

    void closeAppWritesFilesThenQuits()
    {
        Fixture f;
        QStringList order;
        QObject::connect(
            f.window.get(), &Window::writeModifiedFiles, [&order] { order.append(QStringLiteral("write")); });
        QObject::connect(f.window.get(), &Window::quitRequested, [&order] { order.append(QStringLiteral("quit")); });
        QCOMPARE(
            f.request(QStringLiteral("{\"FuncName\":\"CloseApp\"}")), QStringLiteral("success:modify conf sucess"));
        // Modified files are written before quitting is requested, and the answer comes back as
        // well.
        QCOMPARE(order, (QStringList { QStringLiteral("write"), QStringLiteral("quit") }));
    }

    // Ctrl+Q quits the way "CloseApp" does, from the main window or a pop-up view.
    void ctrlQWritesFilesThenQuits()
    {
        Fixture f;
        QStringList order;
        QObject::connect(
            f.window.get(), &Window::writeModifiedFiles, [&order] { order.append(QStringLiteral("write")); });
        QObject::connect(f.window.get(), &Window::quitRequested, [&order] { order.append(QStringLiteral("quit")); });
        f.window->show();
        // Key clicks reach the window only once it is active, so the test waits for that.
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(order, (QStringList { QStringLiteral("write"), QStringLiteral("quit") }));
        // A plain Q without Ctrl triggers nothing more.
        QTest::keyClick(f.window.get(), Qt::Key_Q);
        QCOMPARE(order.size(), 2);
    }

    // "CloseX" does what closing the window does: hides it while the tray can bring it back, else quits.
    void closeXHidesOrQuits_data()
    {
        // The int encodes three cases, because "no callback set" must differ from a callback that
        // says quit.
        QTest::addColumn<int>("hides"); // -1: nobody said, 0: quits, 1: hides
        QTest::addColumn<QStringList>("order");
        QTest::newRow("nobody said: hides") << -1 << QStringList { "write" };
        QTest::newRow("tray: hides") << 1 << QStringList { "write" };
        QTest::newRow("no tray: quits") << 0 << QStringList { "write", "quit" };
    }
    void closeXHidesOrQuits()
    {
        QFETCH(int, hides);
        QFETCH(QStringList, order);
        Fixture f;
        // Without setCloseHides the window hides, as the first row expects.
        if (hides >= 0)
            f.window->setCloseHides([hides] { return hides == 1; });
        QStringList seen;
        // Files are written in every case; quitting is requested only when the callback returns
        // false.
        QObject::connect(f.window.get(), &Window::writeModifiedFiles, [&seen] { seen.append(QStringLiteral("write")); });
        QObject::connect(f.window.get(), &Window::quitRequested, [&seen] { seen.append(QStringLiteral("quit")); });
        f.window->show();
        QCOMPARE(f.request(QStringLiteral("{\"FuncName\":\"CloseX\"}")), QStringLiteral("success:CloseX sucess"));
        QCOMPARE(seen, order);
        // Hiding is checked only when the window is expected to hide.
        if (hides != 0)
            QVERIFY(!f.window->isVisible());
    }

    void windowShape()
    {
        Fixture f;
        // The window starts at 1160 by 720 and takes its page folder from theme/tessavine under
        // the application folder.
        QCOMPARE(f.window->size(), QSize(1160, 720));
        QCOMPARE(f.window->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(f.window->windowTitle(), QStringLiteral(u"Tessavine电竞"));
        QCOMPARE(f.window->pageFolder(), f.appDir.path() + QStringLiteral("/theme/tessavine"));
        f.window->show();
        f.window->close();
        // Closing hides the window; the object stays alive.
        QVERIFY(!f.window->isVisible());
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
