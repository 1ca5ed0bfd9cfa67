/*
 * Tests how text requests from the page are caught as window commands before they reach it. The
 * Fixture wires the command handler into the client, the client into a headless engine, and a view
 * into a plain widget. Text the handler lets through arrives as a jsMessage and is recorded in
 * posted. Each test sends a request through the main browser, flushes posted events so queued
 * delivery finishes, and then checks the window geometry, the answers and what reached the page.
 * geometryCommands tests the classifier alone, without a fixture.
 */
#include "engine/browser_client.h"
#include "engine/headless/headless_browser.h"
#include "engine/headless/headless_engine.h"
#include "engine/headless/headless_view.h"
#include "window/text_commands.h"

#include <QtTest>

using namespace engine;
using namespace engine::headless;

namespace {

// A top window with a headless view showing the main page; the text commands answer first.
struct Fixture {
    // Members are built in declaration order, so each pointer handed to the next member's
    // constructor already points at a constructed object; destruction runs in reverse.
    WindowTextCommands commands;
    BrowserClient client { &commands };
    HeadlessEngine engine { &client };
    HeadlessViewFactory views { &engine };
    QWidget window;
    View* view = nullptr;
    QStringList posted;

    Fixture()
    {
        // A known starting rectangle lets the MoveWindow rows compute the expected one. From
        // (100,100), offsets 10,-20 give a top-left of (110,80).
        window.setGeometry(100, 100, 400, 300);
        view = views.createView(&window);
        // Records each text that got past the commands to the page. Every row of moveWindowQueries
        // expects this list to stay empty, even when the request is rejected.
        QObject::connect(
            view, &View::jsMessage, [this](const QString& text, QueryCallbackPtr) { posted.append(text); });
        view->navigateTo(QUrl(QStringLiteral("http://app/main")));
    }
    std::shared_ptr<HeadlessBrowser> main() const { return engine.mainBrowser(); }
};

} // namespace

class TestTextCommands : public QObject {
    Q_OBJECT
private slots:
    void moveWindowQueries_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("moves");
        // Only exactly four integers move the window. Too few, too many, an empty part or a value
        // beyond int leaves it in place with no answer at all. The parenthesised form is accepted
        // as well.
        QTest::newRow("four numbers") << QStringLiteral("MoveWindow 10,-20,800,600") << true;
        QTest::newRow("any separator") << QStringLiteral("MoveWindow(10,-20,800,600)") << true;
        QTest::newRow("three numbers") << QStringLiteral("MoveWindow 10,-20,800") << false;
        QTest::newRow("five numbers") << QStringLiteral("MoveWindow 10,-20,800,600,1") << false;
        QTest::newRow("empty part") << QStringLiteral("MoveWindow 10,,20,800,600") << false;
        QTest::newRow("beyond int") << QStringLiteral("MoveWindow 10,-20,800,9999999999") << false;
    }
    void moveWindowQueries()
    {
        QFETCH(QString, request);
        QFETCH(bool, moves);
        Fixture f;
        const QRect before = f.window.geometry();
        QList<QueryResult> results;
        f.main()->clientRequest(request, [&](const QueryResult& r) { results.append(r); });
        // Answers and page messages travel as posted events, so they are flushed before anything
        // is checked.
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.posted.isEmpty());
        QCOMPARE(results.size(), moves ? 1 : 0);
        if (moves) {
            // The first two numbers move the window relative to where it was; the last two set its
            // size outright.
            QCOMPARE(f.window.geometry(), QRect(before.topLeft() + QPoint(10, -20), QSize(800, 600)));
            QVERIFY(results[0].success);
            QCOMPARE(results[0].text, QString());
        } else {
            QCOMPARE(f.window.geometry(), before);
        }
        // Handling the request also made this widget the client's top window.
        QCOMPARE(f.client.topWindow(), &f.window);
    }

    void minimiseQueryIsExact()
    {
        Fixture f;
        f.window.show();
        // Only the exact text with no space after the colon minimises. The spaced variant is not a
        // window command and reaches the page unchanged, as the posted list shows.
        f.main()->clientRequest(QStringLiteral("{\"FuncName\":\"MinisizeWindow\"}"), {});
        f.main()->clientRequest(QStringLiteral("{\"FuncName\": \"MinisizeWindow\"}"), {});
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.window.isMinimized());
        QCOMPARE(f.posted, QStringList { QStringLiteral("{\"FuncName\": \"MinisizeWindow\"}") });
    }

    void geometryCommands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isCommand");
        QTest::addColumn<QString>("funcName");
        QTest::addColumn<int>("command");
        const int none = int(GeometryCommand::None);
        const int maximise = int(GeometryCommand::Maximise);
        const int restore = int(GeometryCommand::Restore);
        // Raw text is searched for the command names, case-sensitively; when both names occur,
        // maximise wins. For a command object only its function name counts, so a command name
        // inside another member changes nothing.
        QTest::newRow("raw maximise") << "please maxsizeWindow now" << false << "" << maximise;
        QTest::newRow("raw restore") << "restoreWindow" << false << "" << restore;
        QTest::newRow("both: maximise wins") << "restoreWindow maxsizeWindow" << false << "" << maximise;
        QTest::newRow("case matters") << "MaxsizeWindow" << false << "" << none;
        QTest::newRow("command object") << "{\"FuncName\":\"maxsizeWindow\"}" << true << "maxsizeWindow" << maximise;
        QTest::newRow("another command mentioning it")
            << "{\"FuncName\":\"ModifyFileFromStr\",\"ContentStr\":\"restoreWindow\"}" << true << "ModifyFileFromStr"
            << none;
    }
    void geometryCommands()
    {
        QFETCH(QString, text);
        QFETCH(bool, isCommand);
        QFETCH(QString, funcName);
        QFETCH(int, command);
        QCOMPARE(int(geometryCommand(text, isCommand, funcName)), command);
    }
};

QTEST_MAIN(TestTextCommands)
#include "tst_text_commands.moc"
