#pragma once

#include "engine/browser.h"
#include "engine/page_arguments.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace engine {

class MessageRouter;

// How a query ended, as the page's onSuccess / onFailure see it.
struct QueryResult {
    bool success = false;
    int code = 0;
    QString text;
};

// The host's answer to one page query. A query is answered at most once
// (a persistent one may succeed repeatedly until it fails); answers after
// that, or after the page cancelled the query, go nowhere. Releasing the last
// reference without answering leaves the page's query pending.
class QueryCallback {
public:
    QueryCallback(MessageRouter* router, qint64 queryId, bool persistent);
    QueryCallback(const QueryCallback&) = delete;
    QueryCallback& operator=(const QueryCallback&) = delete;

    void success(const QString& text);
    void failure(int code, const QString& text);
    qint64 queryId() const { return m_queryId; }
    bool isPersistent() const { return m_persistent; }
    // True once the query can take no further answer.
    bool isDone() const { return m_done; }

private:
    friend class MessageRouter;
    void answer(const QueryResult& result);

    QPointer<MessageRouter> m_router;
    qint64 m_queryId;
    bool m_persistent;
    bool m_done = false;
};

using QueryCallbackPtr = std::shared_ptr<QueryCallback>;

// The query channel between pages and the host: "ClientRequest" and
// "cefQueryCancel" on the page side, one or more handlers on the host side.
// Pending queries belong to a browser and to the document (context) that made
// them; releasing either ends them without an answer.
class MessageRouter : public QObject {
    Q_OBJECT
public:
    struct Config {
        QString queryFunction = QStringLiteral("ClientRequest");
        QString cancelFunction = QStringLiteral("cefQueryCancel");
    };

    class Handler {
    public:
        virtual ~Handler() = default;
        // Takes the query (returns true) and answers later through callback, or returns false.
        virtual bool onQuery(const BrowserPtr& browser, qint64 queryId, const QString& request, bool persistent,
            const QueryCallbackPtr& callback)
            = 0;
        // The page or the engine ended a taken query before it was answered.
        virtual void onQueryCanceled(const BrowserPtr& browser, qint64 queryId)
        {
            Q_UNUSED(browser)
            Q_UNUSED(queryId)
        }
    };

    using ResultSink = std::function<void(const QueryResult&)>;

    // What a "ClientRequest" call returned to the page: the query id or the exception thrown.
    struct PageCall {
        std::optional<qint64> queryId;
        QString exception;
    };

    explicit MessageRouter(QObject* parent = nullptr);
    explicit MessageRouter(const Config& config, QObject* parent = nullptr);
    ~MessageRouter() override;

    const Config& config() const { return m_config; }

    void addHandler(Handler* handler);
    // Ends the handler's pending queries with the cancel failure, then forgets it.
    void removeHandler(Handler* handler);

    // Page side.
    PageCall query(const BrowserPtr& browser, quint64 context, const QueryArgument& argument, ResultSink sink);
    // Returns the exception text for a malformed call, else empty (an unknown id is no error).
    QString cancel(const BrowserPtr& browser, quint64 context, const CancelArgument& argument);

    // Engine side: a document went away, or a browser closed. Their queries end silently.
    void releaseContext(quint64 context);
    void browserClosed(const BrowserPtr& browser);
    // Ends every pending query (of one browser, or of all when null) with the cancel failure.
    void cancelPending(const BrowserPtr& browser = {});

    int pendingCount() const { return m_pending.size(); }
    bool isPending(qint64 queryId) const { return m_pending.contains(queryId); }
    // Pending queries whose callback someone on the host side still holds.
    int awaitedCount() const;

private:
    friend class QueryCallback;
    struct Pending {
        BrowserPtr browser;
        quint64 context = 0;
        bool persistent = false;
        ResultSink sink;
        Handler* handler = nullptr;
        std::weak_ptr<QueryCallback> callback;
    };

    void deliver(qint64 queryId, const QueryResult& result);
    void endQuery(qint64 queryId, bool notifyHandler, std::optional<QueryResult> result);
    // Ends every pending query that matches, oldest first, telling its handler.
    void endQueries(const std::function<bool(const Pending&)>& match, std::optional<QueryResult> result);
    static std::optional<QueryResult> canceledResult();

    Config m_config;
    QList<Handler*> m_handlers;
    QHash<qint64, Pending> m_pending;
    qint64 m_nextId = 1;
};

} // namespace engine

Q_DECLARE_METATYPE(engine::QueryCallbackPtr)
