#include "engine/message_router.h"

#include <QtTest>

Q_DECLARE_METATYPE(engine::QueryArgument)

using namespace engine;

namespace {

// Takes every query and keeps its callback, as the host does until it answers.
struct KeepingHandler : MessageRouter::Handler {
    QList<QueryCallbackPtr> callbacks;
    QList<qint64> canceled;
    bool onQuery(const BrowserPtr&, qint64, const QString&, bool, const QueryCallbackPtr& callback) override
    {
        callbacks.append(callback);
        return true;
    }
    void onQueryCanceled(const BrowserPtr&, qint64 id) override { canceled.append(id); }
};

struct Page {
    QList<QueryResult> results;
    MessageRouter::ResultSink sink()
    {
        return [this](const QueryResult& r) { results.append(r); };
    }
};

} // namespace

class TestMessageRouter : public QObject {
    Q_OBJECT
private slots:
    void queryArgumentChecks_data()
    {
        QTest::addColumn<QueryArgument>("argument");
        QTest::addColumn<QString>("exception");
        const QueryArgument sane = QueryArgument::forRequest(QStringLiteral("{}"));
        QTest::newRow("well formed") << sane << QString();
        QueryArgument a = sane;
        a.argumentCount = 2;
        QTest::newRow("two arguments") << a << texts::expectingObject();
        a = sane;
        a.type = JsType::String;
        QTest::newRow("a string") << a << texts::expectingObject();
        a = sane;
        a.type = JsType::Array;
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
        MessageRouter router;
        KeepingHandler handler;
        router.addHandler(&handler);
        Page page;
        router.query({}, 1, QueryArgument::forRequest(QStringLiteral("a")), page.sink());
        QueryCallbackPtr callback = handler.callbacks.takeFirst();
        callback->failure(0, QStringLiteral("first"));
        callback->success(QStringLiteral("second"));
        QCOMPARE(page.results.size(), 1);
        QCOMPARE(page.results[0].success, false);
        QCOMPARE(page.results[0].text, QStringLiteral("first"));
        QVERIFY(callback->isDone());
        QCOMPARE(router.pendingCount(), 0);
    }

    void persistentQuerySucceedsUntilItFails()
    {
        MessageRouter router;
        KeepingHandler handler;
        router.addHandler(&handler);
        Page page;
        QueryArgument argument = QueryArgument::forRequest(QStringLiteral("p"));
        argument.members.insert(QStringLiteral("persistent"), JsType::Boolean);
        argument.persistent = true;
        router.query({}, 1, argument, page.sink());
        QueryCallbackPtr callback = handler.callbacks.takeFirst();
        callback->success(QStringLiteral("1"));
        callback->success(QStringLiteral("2"));
        callback->failure(0, QStringLiteral("end"));
        callback->success(QStringLiteral("late"));
        QCOMPARE(page.results.size(), 3);
        QCOMPARE(router.pendingCount(), 0);
    }

    // A released callback leaves the query pending; only a held one is awaited.
    void releasedCallbackLeavesQueryPending()
    {
        MessageRouter router;
        KeepingHandler handler;
        router.addHandler(&handler);
        Page page;
        router.query({}, 1, QueryArgument::forRequest(QStringLiteral("a")), page.sink());
        router.query({}, 1, QueryArgument::forRequest(QStringLiteral("b")), page.sink());
        QCOMPARE(router.awaitedCount(), 2);
        handler.callbacks.removeFirst();
        QCOMPARE(router.pendingCount(), 2);
        QCOMPARE(router.awaitedCount(), 1);
        QVERIFY(page.results.isEmpty());
    }

    void pageCancelEndsQuerySilently()
    {
        MessageRouter router;
        KeepingHandler handler;
        router.addHandler(&handler);
        Page page;
        const qint64 id = *router.query({}, 7, QueryArgument::forRequest(QStringLiteral("a")), page.sink()).queryId;
        // Another document cannot cancel it.
        QCOMPARE(router.cancel({}, 8, CancelArgument { 1, JsType::Number, double(id) }), QString());
        QVERIFY(router.isPending(id));
        QCOMPARE(router.cancel({}, 7, CancelArgument { 1, JsType::Number, double(id) }), QString());
        QVERIFY(!router.isPending(id));
        QCOMPARE(handler.canceled, QList<qint64> { id });
        handler.callbacks[0]->success(QStringLiteral("late"));
        QVERIFY(page.results.isEmpty());
    }

    void releasedContextEndsOnlyItsQueries()
    {
        MessageRouter router;
        KeepingHandler handler;
        router.addHandler(&handler);
        Page page;
        router.query({}, 1, QueryArgument::forRequest(QStringLiteral("a")), page.sink());
        const qint64 other = *router.query({}, 2, QueryArgument::forRequest(QStringLiteral("b")), page.sink()).queryId;
        router.releaseContext(1);
        QCOMPARE(router.pendingCount(), 1);
        QVERIFY(router.isPending(other));
        QVERIFY(page.results.isEmpty());
    }

    void hostCancelFailsWithMinusOne()
    {
        MessageRouter router;
        KeepingHandler handler;
        router.addHandler(&handler);
        Page page;
        router.query({}, 1, QueryArgument::forRequest(QStringLiteral("a")), page.sink());
        router.cancelPending();
        QCOMPARE(page.results.size(), 1);
        QCOMPARE(page.results[0].code, -1);
        QCOMPARE(page.results[0].text, QStringLiteral("The query has been canceled"));
        handler.callbacks[0]->success(QStringLiteral("late"));
        QCOMPARE(page.results.size(), 1);
    }

    void untakenQueryIsCanceled()
    {
        MessageRouter router;
        Page page;
        router.query({}, 1, QueryArgument::forRequest(QStringLiteral("a")), page.sink());
        QCOMPARE(page.results.size(), 1);
        QCOMPARE(page.results[0].code, -1);
    }
};

QTEST_GUILESS_MAIN(TestMessageRouter)
#include "tst_message_router.moc"
