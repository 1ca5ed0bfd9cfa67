/*
 * Plays both a browser and its page for the headless engine: a history list and index stand in for
 * navigation, and every navigation enters a new document with a fresh context. The page-side calls
 * reach the client's router and the engine's callback registry under that context, so leaving a
 * document or closing drops its queries and callbacks together.
 */
#include "engine/headless/headless_browser.h"

#include "engine/headless/headless_engine.h"

namespace engine::headless {

HeadlessBrowser::HeadlessBrowser(HeadlessEngine* engine, int identifier, QWidget* host, bool popup)
    : m_engine(engine)
    , m_identifier(identifier)
    , m_host(host)
    , m_popup(popup)
{
}

void HeadlessBrowser::enterDocument()
{
    // Context 0 means no document yet; otherwise the old document's queries end without an answer
    // and its callbacks are dropped.
    if (m_context != 0) {
        m_engine->client()->router()->releaseContext(m_context);
        m_engine->registry().releaseContext(m_context);
    }
    m_context = m_engine->newContext();
    const BrowserPtr self = shared_from_this();
    // Emitted before the client hears of the load, so the page can register its callbacks on this
    // signal first.
    emit m_engine->documentCreated(this);
    m_engine->client()->onLoadingStateChange(self, canGoBack(), canGoForward());
    m_engine->client()->onLoadEnd(self);
}

void HeadlessBrowser::loadUrl(const QString& url)
{
    if (m_closed)
        return;
    // Forward entries go first: history a, b, c at index 0, then loading d, gives a, d at index 1.
    while (m_history.size() > m_index + 1)
        m_history.removeLast();
    m_history.append(url);
    m_index = m_history.size() - 1;
    enterDocument();
}

void HeadlessBrowser::goBack()
{
    if (m_closed || !canGoBack())
        return;
    --m_index;
    enterDocument();
}

void HeadlessBrowser::goForward()
{
    if (m_closed || !canGoForward())
        return;
    ++m_index;
    enterDocument();
}

void HeadlessBrowser::reload()
{
    // Does nothing until a first URL was loaded, while the index is still -1.
    if (!m_closed && m_index >= 0)
        enterDocument();
}

void HeadlessBrowser::sendProcessMessage(const ProcessMessage& message)
{
    if (m_closed)
        return;
    m_received.append(message);
    m_engine->registry().deliver(message, m_identifier);
}

void HeadlessBrowser::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_context != 0) {
        m_engine->client()->router()->releaseContext(m_context);
        m_engine->registry().releaseContext(m_context);
    }
    m_engine->browserClosed(this);
}

MessageRouter::PageCall HeadlessBrowser::clientRequest(const QueryArgument& argument, MessageRouter::ResultSink sink)
{
    // A closed browser returns an empty call, with no query id and no exception.
    if (m_closed)
        return {};
    return m_engine->client()->router()->query(shared_from_this(), m_context, argument, std::move(sink));
}

qint64 HeadlessBrowser::clientRequest(const QString& request, MessageRouter::ResultSink sink)
{
    // Gives 0 when the router assigned no id, as when it refused the argument.
    return clientRequest(QueryArgument::forRequest(request), std::move(sink)).queryId.value_or(0);
}

QString HeadlessBrowser::cefQueryCancel(const CancelArgument& argument)
{
    return m_engine->client()->router()->cancel(shared_from_this(), m_context, argument);
}

void HeadlessBrowser::setMessageCallback(
    const QVector<JsType>& argumentTypes, const QString& name, PageCallback callback)
{
    // Ignored unless isRegistrationCall accepts the types; a name already taken in this browser
    // silently stays with its first owner.
    if (m_closed || !isRegistrationCall(argumentTypes))
        return;
    m_engine->registry().add(name, m_identifier, m_context, std::move(callback));
}

void HeadlessBrowser::setMessageCallback(const QString& name, PageCallback callback)
{
    setMessageCallback({ JsType::String, JsType::Function }, name, std::move(callback));
}

} // namespace engine::headless
