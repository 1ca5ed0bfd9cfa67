/*
 * Tracks each page query by id from creation to end. query checks the argument, records a pending
 * entry and offers the query to each handler in turn. The handler answers through a QueryCallback
 * that routes results back here to the page's sink. Persistent queries pass successes on and end
 * at their first failure; other queries end at their first answer. Cancels, released documents,
 * closed browsers and removed handlers all end entries through endQuery.
 */
#include "engine/message_router.h"

namespace engine {

QueryCallback::QueryCallback(MessageRouter* router, qint64 queryId, bool persistent)
    : m_router(router)
    , m_queryId(queryId)
    , m_persistent(persistent)
{
}

void QueryCallback::success(const QString& text)
{
    answer({ true, 0, text });
}

void QueryCallback::failure(int code, const QString& text)
{
    answer({ false, code, text });
}

void QueryCallback::answer(const QueryResult& result)
{
    // Answers after the end are dropped; endQuery also sets this flag when the query ends by
    // another path.
    if (m_done)
        return;
    // A persistent query stays open through successes: three successes then a failure reach the
    // sink as four results, and the failure ends it.
    if (!m_persistent || !result.success)
        m_done = true;
    if (m_router)
        m_router->deliver(m_queryId, result);
}

MessageRouter::MessageRouter(QObject* parent)
    : MessageRouter(Config(), parent)
{
}

MessageRouter::MessageRouter(const Config& config, QObject* parent)
    : QObject(parent)
    , m_config(config)
{
    qRegisterMetaType<QueryCallbackPtr>();
}

MessageRouter::~MessageRouter() = default;

void MessageRouter::addHandler(Handler* handler)
{
    if (handler && !m_handlers.contains(handler))
        m_handlers.append(handler);
}

void MessageRouter::removeHandler(Handler* handler)
{
    // Its queries are cancelled while it is still registered, so it is notified of each one before
    // it leaves.
    endQueries([handler](const Pending& p) { return p.handler == handler; }, canceledResult());
    m_handlers.removeAll(handler);
}

void MessageRouter::endQueries(const std::function<bool(const Pending&)>& match, std::optional<QueryResult> result)
{
    // Ids are gathered first because ending a query erases it from the map and may run code that
    // changes the map.
    QList<qint64> ids;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (match(*it))
            ids.append(it.key());
    }
    // Oldest first, whatever the container's order.
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids)
        endQuery(id, true, result);
}

std::optional<QueryResult> MessageRouter::canceledResult()
{
    return QueryResult { false, kCanceledErrorCode, texts::canceled() };
}

MessageRouter::PageCall MessageRouter::query(
    const BrowserPtr& browser, quint64 context, const QueryArgument& argument, ResultSink sink)
{
    PageCall call;
    call.exception = checkQueryArgument(argument);
    if (!call.exception.isEmpty())
        return call;

    const qint64 id = m_nextId++;
    call.queryId = id;
    auto callback = std::make_shared<QueryCallback>(this, id, argument.persistent);
    // Filled in place: the container takes no rvalue, and a copy would copy the sink.
    Pending& pending = *m_pending.insert(id, Pending());
    pending.browser = browser;
    pending.context = context;
    pending.persistent = argument.persistent;
    pending.sink = std::move(sink);
    pending.callback = callback;

    // A handler may answer (and so end the query) before it returns.
    const QList<Handler*> handlers = m_handlers;
    for (Handler* handler : handlers) {
        // The handler being offered the query is recorded first, so a cancel notifies that
        // handler; the lookup is repeated because an earlier handler may already have ended the
        // query.
        auto it = m_pending.find(id);
        if (it != m_pending.end())
            it->handler = handler;
        if (handler->onQuery(browser, id, argument.request, argument.persistent, callback))
            return call;
    }
    // Nobody took it: the page learns at once rather than waiting forever.
    endQuery(id, false, canceledResult());
    return call;
}

QString MessageRouter::cancel(const BrowserPtr& browser, quint64 context, const CancelArgument& argument)
{
    const QString exception = checkCancelArgument(argument);
    if (!exception.isEmpty())
        return exception;
    const qint64 id = qint64(argument.number);
    const auto it = m_pending.constFind(id);
    // A page cancels only its own queries.
    if (it != m_pending.constEnd() && it->context == context
        && (!browser || !it->browser || it->browser->identifier() == browser->identifier()))
        endQuery(id, true, std::nullopt);
    // An unknown id or another page's query is ignored the same way; the empty string means no
    // exception.
    return {};
}

void MessageRouter::releaseContext(quint64 context)
{
    endQueries([context](const Pending& p) { return p.context == context; }, std::nullopt);
}

void MessageRouter::browserClosed(const BrowserPtr& browser)
{
    endQueries([&browser](const Pending& p) { return p.browser == browser; }, std::nullopt);
}

void MessageRouter::cancelPending(const BrowserPtr& browser)
{
    // A null browser cancels every pending query.
    endQueries([&browser](const Pending& p) { return !browser || p.browser == browser; }, canceledResult());
}

int MessageRouter::awaitedCount() const
{
    int count = 0;
    for (const Pending& p : m_pending) {
        // Callbacks are held weakly here, so a query counts only while some handler still holds
        // its callback.
        if (!p.callback.expired())
            ++count;
    }
    return count;
}

void MessageRouter::deliver(qint64 queryId, const QueryResult& result)
{
    auto it = m_pending.find(queryId);
    if (it == m_pending.end())
        return;
    if (it->persistent && result.success) {
        // Copied because running the sink may end the query and erase this entry.
        const ResultSink sink = it->sink;
        if (sink)
            sink(result);
        return;
    }
    endQuery(queryId, false, result);
}

void MessageRouter::endQuery(qint64 queryId, bool notifyHandler, std::optional<QueryResult> result)
{
    auto it = m_pending.find(queryId);
    if (it == m_pending.end())
        return;
    // Moved out and erased before the handler and sink run, so any call back into the router finds
    // the query already gone.
    const Pending pending = std::move(*it);
    m_pending.erase(it);
    if (auto callback = pending.callback.lock())
        callback->m_done = true;
    // A handler removed since it took the query is not called.
    if (notifyHandler && pending.handler && m_handlers.contains(pending.handler))
        pending.handler->onQueryCanceled(pending.browser, queryId);
    if (result && pending.sink)
        pending.sink(*result);
}

} // namespace engine
