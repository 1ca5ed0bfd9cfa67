/*
 * Tests MessageRouter, which checks the page's query and cancel arguments, offers each query to
 * its handlers and sends the handlers' answers back to the page. KeepingHandler accepts every
 * query and holds its callback. Fixture::ask issues a request on a given context and returns the
 * id the router assigns. The tests pin the exact exception texts and the order of the checks,
 * one-shot versus persistent answering, and pending versus awaited queries. They also cover the
 * four ways a pending query ends without its answer.
 */
#include "engine/message_router.h"

#include <QtTest>

// Lets QueryArgument serve as a test data column.
Q_DECLARE_METATYPE(engine::QueryArgument)

using namespace engine;

namespace {

// Takes every query and keeps its callback, as the host does until it answers.
struct KeepingHandler : MessageRouter::Handler {
    QList<QueryCallbackPtr> callbacks;
    QList<qint64> canceled;
    // Returning true claims the query. untakenQueryIsCanceled shows that with no handler to claim
    // it, the page hears -1 at once.
    bool onQuery(const BrowserPtr&, qint64, const QString&, bool, const QueryCallbackPtr& callback) override
    {
        callbacks.append(callback);
        return true;
    }
    // Records each id the router reports as ended, in order; queryEndings compares the whole list.
    void onQueryCanceled(const BrowserPtr&, qint64 id) override { canceled.append(id); }
};

struct Page {
    QList<QueryResult> results;
    MessageRouter::ResultSink sink()
    {
        return [this](const QueryResult& r) { results.append(r); };
    }
};

// A router with a handler that keeps every query, and a page collecting the answers.
struct Fixture {
    MessageRouter router;
    KeepingHandler handler;
    Page page;

    Fixture() { router.addHandler(&handler); }
    qint64 ask(quint64 context, const QString& text)
    {
        // Dereferences queryId without checking it; the id is present only when the argument
        // passes its checks, as the "well formed" row shows for forRequest.
        return *router.query({}, context, QueryArgument::forRequest(text), page.sink()).queryId;
    }
};

// The ways a pending query ends without its answer.
enum class Ending { PageCancel, ContextReleased, HostCancel, HandlerRemoved };

} // namespace

class TestMessageRouter : public QObject {
    Q_OBJECT
private slots:
    void queryArgumentChecks_data()
    {
        QTest::addColumn<QueryArgument>("argument");
        QTest::addColumn<QString>("exception");
        // Each row starts from a copy of this well-formed argument and changes one thing, except
        // the last row, which changes two.
        const QueryArgument sane = QueryArgument::forRequest(QStringLiteral("{}"));
        QTest::newRow("well formed") << sane << QString();
        QueryArgument a = sane;
        // More than one argument is refused with the same text as a non-object argument.
        a.argumentCount = 2;
        QTest::newRow("two arguments") << a << texts::expectingObject();
        a = sane;
        a.type = JsType::String;
        QTest::newRow("a string") << a << texts::expectingObject();
        a = sane;
        a.type = JsType::Array;
        // An array passes the object check.
        QTest::newRow("an array is an object") << a << QString();
        a = sane;
        a.members.remove(QStringLiteral("request"));
        QTest::newRow("no request")
            << a << QStringLiteral("Invalid arguments; object member 'request' is required and must have type string");
        a = sane;
        a.members[QStringLiteral("request")] = JsType::Number;
        QTest::newRow("numeric request")
            << a << QStringLiteral("Invalid arguments; object member 'request' is required and must have type string");
        a = sane;
        a.members[QStringLiteral("onSuccess")] = JsType::Undefined;
        QTest::newRow("onSuccess undefined")
            << a << QStringLiteral("Invalid arguments; object member 'onSuccess' must have type function");
        a = sane;
        a.members[QStringLiteral("onFailure")] = JsType::String;
        QTest::newRow("onFailure text") << a
                                        << QStringLiteral(
                                               "Invalid arguments; object member 'onFailure' must have type function");
        a = sane;
        a.members[QStringLiteral("persistent")] = JsType::Number;
        QTest::newRow("persistent number")
            << a << QStringLiteral("Invalid arguments; object member 'persistent' must have type boolean");
        a = sane;
        a.members[QStringLiteral("persistent")] = JsType::Number;
        a.members[QStringLiteral("onSuccess")] = JsType::Null;
        // Both onSuccess and persistent are wrong here, and the onSuccess message is the one
        // reported.
        QTest::newRow("functions are checked before persistent")
            << a << QStringLiteral("Invalid arguments; object member 'onSuccess' must have type function");
    }
    void queryArgumentChecks()
    {
        QFETCH(QueryArgument, argument);
        QFETCH(QString, exception);
        QCOMPARE(checkQueryArgument(argument), exception);

        MessageRouter router;
        KeepingHandler handler;
        router.addHandler(&handler);
        // The query is made with an empty result function. A failing check must stop it before any
        // handler: it gets no id and no callback.
        const auto call = router.query({}, 1, argument, {});
        QCOMPARE(call.exception, exception);
        QCOMPARE(call.queryId.has_value(), exception.isEmpty());
        QCOMPARE(handler.callbacks.size(), exception.isEmpty() ? 1 : 0);
    }

    void cancelArgumentChecks_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("accepted");
        // A cancel must carry exactly one numeric argument holding a whole number. A fraction,
        // text, no argument, or 4294967296 (2^32, beyond int) are all refused.
        QTest::newRow("integer") << 1 << int(JsType::Number) << 3.0 << true;
        QTest::newRow("fraction") << 1 << int(JsType::Number) << 3.5 << false;
        QTest::newRow("text") << 1 << int(JsType::String) << 0.0 << false;
        QTest::newRow("none") << 0 << int(JsType::Number) << 0.0 << false;
        QTest::newRow("beyond int") << 1 << int(JsType::Number) << 4294967296.0 << false;
    }
    void cancelArgumentChecks()
    {
        QFETCH(int, count);
        QFETCH(int, type);
        QFETCH(double, number);
        QFETCH(bool, accepted);
        const QString exception = checkCancelArgument(CancelArgument { count, JsType(type), number });
        QCOMPARE(exception, accepted ? QString() : QStringLiteral("Invalid arguments; expecting a single integer"));
    }

    void answersAtMostOnce()
    {
        Fixture f;
        f.ask(1, QStringLiteral("a"));
        // The first answer, a failure, reaches the page. The later success is dropped, the
        // callback reports done, and the query is no longer pending.
        QueryCallbackPtr callback = f.handler.callbacks.takeFirst();
        callback->failure(0, QStringLiteral("first"));
        callback->success(QStringLiteral("second"));
        QCOMPARE(f.page.results.size(), 1);
        QCOMPARE(f.page.results[0].success, false);
        QCOMPARE(f.page.results[0].text, QStringLiteral("first"));
        QVERIFY(callback->isDone());
        QCOMPARE(f.router.pendingCount(), 0);
    }

    void persistentQuerySucceedsUntilItFails()
    {
        Fixture f;
        QueryArgument argument = QueryArgument::forRequest(QStringLiteral("p"));
        // A persistent query needs both a boolean persistent member and the flag. Successes leave
        // it open, and the failure ends it. The page gets "1", "2" and "end" (three results), and
        // "late" is dropped.
        argument.members.insert(QStringLiteral("persistent"), JsType::Boolean);
        argument.persistent = true;
        f.router.query({}, 1, argument, f.page.sink());
        QueryCallbackPtr callback = f.handler.callbacks.takeFirst();
        callback->success(QStringLiteral("1"));
        callback->success(QStringLiteral("2"));
        callback->failure(0, QStringLiteral("end"));
        callback->success(QStringLiteral("late"));
        QCOMPARE(f.page.results.size(), 3);
        QCOMPARE(f.router.pendingCount(), 0);
    }

    // A released callback leaves the query pending; only a held one is awaited.
    void releasedCallbackLeavesQueryPending()
    {
        Fixture f;
        f.ask(1, QStringLiteral("a"));
        f.ask(1, QStringLiteral("b"));
        QCOMPARE(f.router.awaitedCount(), 2);
        // Drops the handler's copy of the callback for "a". The tests expect both queries to stay
        // pending, but only "b" to be awaited.
        f.handler.callbacks.removeFirst();
        QCOMPARE(f.router.pendingCount(), 2);
        QCOMPARE(f.router.awaitedCount(), 1);
        QVERIFY(f.page.results.isEmpty());
    }

    // Every way a query ends unanswered: which queries end, whether the page hears -1, and that the handler is told
    // and a late answer goes nowhere.
    void queryEndings_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("stillPending");
        QTest::addColumn<bool>("pageHearsCancel");
        QTest::newRow("page cancel: its own query, silently") << int(Ending::PageCancel) << 1 << false;
        QTest::newRow("document released: its queries, silently") << int(Ending::ContextReleased) << 1 << false;
        QTest::newRow("host cancel: every query, -1") << int(Ending::HostCancel) << 0 << true;
        QTest::newRow("handler removed: its queries, -1") << int(Ending::HandlerRemoved) << 0 << true;
    }
    void queryEndings()
    {
        QFETCH(int, ending);
        QFETCH(int, stillPending);
        QFETCH(bool, pageHearsCancel);
        Fixture f;
        // The two queries sit on different contexts. A page cancel or a context release ends only
        // "a", while a host cancel or handler removal ends both.
        const qint64 first = f.ask(7, QStringLiteral("a"));
        const qint64 other = f.ask(8, QStringLiteral("b"));
        switch (Ending(ending)) {
        case Ending::PageCancel:
            // Another document cannot cancel it.
            QCOMPARE(f.router.cancel({}, 8, CancelArgument { 1, JsType::Number, double(first) }), QString());
            QVERIFY(f.router.isPending(first));
            QCOMPARE(f.router.cancel({}, 7, CancelArgument { 1, JsType::Number, double(first) }), QString());
            break;
        case Ending::ContextReleased:
            f.router.releaseContext(7);
            break;
        case Ending::HostCancel:
            f.router.cancelPending();
            break;
        case Ending::HandlerRemoved:
            f.router.removeHandler(&f.handler);
            break;
        }
        QVERIFY(!f.router.isPending(first));
        QCOMPARE(f.router.pendingCount(), stillPending);
        QCOMPARE(f.router.isPending(other), stillPending == 1);
        // The handler hears the ended ids in query order, "a" before "b".
        const QList<qint64> ended = stillPending == 1 ? QList<qint64> { first } : QList<qint64> { first, other };
        QCOMPARE(f.handler.canceled, ended);
        QCOMPARE(f.page.results.size(), pageHearsCancel ? ended.size() : 0);
        for (const QueryResult& result : qAsConst(f.page.results)) {
            QCOMPARE(result.code, -1);
            QCOMPARE(result.text, QStringLiteral("The query has been canceled"));
        }
        const int heard = f.page.results.size();
        // The handler still holds the first query's callback after the query has ended; answering
        // through it must not add a result.
        f.handler.callbacks[0]->success(QStringLiteral("late"));
        QCOMPARE(f.page.results.size(), heard);
    }

    void untakenQueryIsCanceled()
    {
        MessageRouter router;
        Page page;
        // No handler is registered, so the query is answered with code -1 as soon as it is made.
        router.query({}, 1, QueryArgument::forRequest(QStringLiteral("a")), page.sink());
        QCOMPARE(page.results.size(), 1);
        QCOMPARE(page.results[0].code, -1);
    }
};

QTEST_GUILESS_MAIN(TestMessageRouter)
#include "tst_message_router.moc"
