// Pipes request scripts through `tessavine --headless` and reads its JSON lines.
#include "support/console_run.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives each test its own empty application folder and leaves every other console option at its
// default.
support::ConsoleRun runConsole(const QTemporaryDir& dir, const QStringList& requests)
{
    support::ConsoleOptions options;
    options.appDir = dir.path();
    return support::runConsole(options, requests);
}

} // namespace

class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every test starts this binary, so a missing build fails once here instead of as odd
        // output later.
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("TESSAVINE_BIN_DIR") + QStringLiteral("/tessavine")));
    }

    void answersEventsAndUnanswered()
    {
        QTemporaryDir dir;
        // Requests are numbered by position from 1: request 2 is not JSON, 5 and 6 get no answer,
        // 7 ends in a carriage return, and 8 gives MoveWindow only three numbers.
        const support::ConsoleRun run = runConsole(dir,
            {
                QStringLiteral("{\"FuncName\":\"goback\"}"),
                QStringLiteral("not json"),
                QStringLiteral(
                    u"{\"FuncName\":\"SendMsgToMainBrowser\",\"Url\":\"u\",\"Msg\":\"say \\\"hi\\\" 电竞\"}"),
                QStringLiteral("MoveWindow 10,-20,800,600"),
                QStringLiteral("{\"FuncName\":\"MinisizeWindow\"}"),
                QStringLiteral("{\"FuncName\":\"noSuchCommand\"}"),
                QStringLiteral("{\"FuncName\":\"CloseX\"}\r"),
                QStringLiteral("MoveWindow 1,2,3"),
            });
        QCOMPARE(run.exitCode, 0);
        // Answers appear as they happen, so request 3's event comes before its reply; the
        // unanswered requests are listed only after all answers, in ascending order.
        const QStringList expected {
            QStringLiteral("{\"request\":1,\"reply\":\"success\",\"code\":0,\"text\":\"goback\"}"),
            QStringLiteral(u"{\"event\":\"OnBrowserMsg\",\"args\":[\"say \\\"hi\\\" 电竞\"]}"),
            QStringLiteral(
                "{\"request\":3,\"reply\":\"success\",\"code\":0,\"text\":\"SendMsgToMainBrowser success\"}"),
            QStringLiteral("{\"request\":4,\"reply\":\"success\",\"code\":0,\"text\":\"\"}"),
            QStringLiteral("{\"request\":7,\"reply\":\"success\",\"code\":0,\"text\":\"CloseX sucess\"}"),
            QStringLiteral("{\"request\":2,\"reply\":\"none\"}"),
            QStringLiteral("{\"request\":5,\"reply\":\"none\"}"),
            QStringLiteral("{\"request\":6,\"reply\":\"none\"}"),
            QStringLiteral("{\"request\":8,\"reply\":\"none\"}"),
        };
        QCOMPARE(run.lines, expected);
        // The console writes app.log into the application folder even when headless.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("app.log"))));
    }

    void emptyInput()
    {
        QTemporaryDir dir;
        // An empty script still ends with exit code 0 and prints nothing at all, not even
        // unanswered markers.
        const support::ConsoleRun run = runConsole(dir, {});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList());
    }

    void closeAppEndsTheScript()
    {
        QTemporaryDir dir;
        // The unknown request 1 is reported as unanswered only after CloseApp's reply, and nothing
        // follows it.
        const support::ConsoleRun run = runConsole(dir,
            { QStringLiteral("{\"FuncName\":\"unknown\"}"), QStringLiteral("{\"FuncName\":\"CloseApp\"}") });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines,
            (QStringList {
                QStringLiteral("{\"request\":2,\"reply\":\"success\",\"code\":0,\"text\":\"modify conf sucess\"}"),
                QStringLiteral("{\"request\":1,\"reply\":\"none\"}") }));
    }

    // Closing a view (or the main page's view after a login) is no end of the script: every later request is
    // answered and the console ends at the end of its input, as always.
    void closingAViewKeepsTheScriptGoing_data()
    {
        // opening holds the requests sent before CloseView; the test expects each of them and
        // CloseView itself to go unanswered.
        QTest::addColumn<QStringList>("opening");
        const QString view
            = QStringLiteral("{\"FuncName\":\"OpenView\",\"Url\":\"http://app.tessavine.local/local/tessavine/x.html\","
                             "\"Width\":\"400\",\"Height\":\"300\"}");
        const QString login = QStringLiteral(
            "{\"FuncName\":\"LoginMain\",\"Url\":\"http://app.tessavine.local/local/tessavine/client.html\","
            "\"width\":\"1160\",\"height\":\"720\"}");
        QTest::newRow("no view open") << QStringList {};
        QTest::newRow("a view open") << QStringList { view };
        QTest::newRow("after a login") << QStringList { login };
        QTest::newRow("a view open after a login") << QStringList { login, view };
    }

    void closingAViewKeepsTheScriptGoing()
    {
        QFETCH(QStringList, opening);
        QStringList requests = opening;
        // CloseView is followed by 20 MoveWindow requests, so all 20 success replies must appear
        // if the script was still read after the view closed.
        requests << QStringLiteral("{\"FuncName\":\"CloseView\"}");
        // Requests that answer at once and navigate nowhere.
        for (int i = 0; i < 20; ++i)
            requests << QStringLiteral("MoveWindow 0,0,1160,720");
        QTemporaryDir dir;
        const support::ConsoleRun run = runConsole(dir, requests);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.filter(QStringLiteral("\"reply\":\"success\"")).size(), 20);
        // The requests that answer nothing are reported as such at the very end.
        QCOMPARE(run.lines.filter(QStringLiteral("\"reply\":\"none\"")).size(), opening.size() + 1);
        // The last line must be a none marker because unanswered requests are reported after every
        // answer.
        QVERIFY2(run.lines.last().contains(QStringLiteral("\"reply\":\"none\"")), qPrintable(run.lines.last()));
    }

    // Every request of a burst is accounted for once, answers in request order.
    void burstOfTenThousand()
    {
        QStringList requests;
        for (int i = 1; i <= 10000; ++i) {
            // i % 3 picks the kind: i = 3 is unknown and must stay unanswered, i = 4 is goforward
            // with n 4, i = 5 is MoveWindow; the last two kinds must succeed.
            if (i % 3 == 0)
                requests.append(QStringLiteral("{\"FuncName\":\"unknown\"}"));
            else if (i % 3 == 1)
                requests.append(QStringLiteral("{\"FuncName\":\"goforward\",\"n\":%1}").arg(i));
            else
                requests.append(QStringLiteral("MoveWindow 0,0,1160,720"));
        }
        QTemporaryDir dir;
        const support::ConsoleRun run = runConsole(dir, requests);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 10000);
        // Indexed by request number; slot 0 stays zero, so seen.count(1) == 10000 holds only if
        // each of 1 to 10000 appeared exactly once.
        QVector<int> seen(10001, 0);
        int lastAnswered = 0;
        for (const QString& line : run.lines) {
            // A line that is not a JSON object gives an empty object, request 0, and fails the
            // range check.
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            const int n = object.value(QLatin1String("request")).toInt();
            QVERIFY2(n >= 1 && n <= 10000, qPrintable(line));
            ++seen[n];
            const QString reply = object.value(QLatin1String("reply")).toString();
            QCOMPARE(reply, n % 3 == 0 ? QStringLiteral("none") : QStringLiteral("success"));
            if (reply == QLatin1String("success")) {
                // Only success replies must rise strictly; the none markers all come at the end
                // and are exempt.
                QVERIFY(n > lastAnswered);
                lastAnswered = n;
            }
        }
        QCOMPARE(seen.count(1), 10000);
    }
};

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
