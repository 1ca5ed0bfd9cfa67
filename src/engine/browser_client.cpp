/*
 * Receives the engine's browser callbacks and the router's queries for the host. It tracks the
 * main browser, popups, a live browser count and page browsers keyed by the current page key. Each
 * query goes to the interceptor first, else to the current listener. The client stays a handler of
 * its own router for its whole lifetime, so closing browsers ends their pending queries there.
 */
#include "engine/browser_client.h"

namespace engine {

QEvent::Type MessageEvent::eventType()
{
    // Registered on first call only, in a static, so every MessageEvent shares one type id.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

BrowserClient::BrowserClient(QueryInterceptor* interceptor, QObject* parent)
    : QObject(parent)
    , m_interceptor(interceptor)
{
    m_router.addHandler(this);
}

BrowserClient::~BrowserClient()
{
    m_router.removeHandler(this);
}

void BrowserClient::onAfterCreated(const BrowserPtr& browser)
{
    if (!browser)
        return;
    // Only the first browser created becomes main; its id stays recorded even after that browser
    // closes.
    if (!m_mainBrowser) {
        m_mainBrowser = browser;
        m_mainBrowserId = browser->identifier();
        if (m_listener)
            m_listener->setQueryBrowser(browser);
    }
    if (browser->isPopup())
        m_popupBrowsers.append(browser);
    ++m_browserCount;
    if (m_listener)
        m_listener->browserCreated(browser);
}

void BrowserClient::onBeforeClose(const BrowserPtr& browser)
{
    if (!browser)
        return;
    m_router.browserClosed(browser);
    for (auto it = m_pageBrowsers.begin(); it != m_pageBrowsers.end(); ++it) {
        if (*it == browser) {
            m_pageBrowsers.erase(it);
            break;
        }
    }
    if (browser == m_mainBrowser)
        m_mainBrowser.reset();
    else
        m_popupBrowsers.removeAll(browser);
    if (m_listener && m_listener->queryBrowser() == browser)
        m_listener->setQueryBrowser({});
    // The count never goes below zero; when the last browser closes, every query still pending is
    // answered as canceled.
    if (m_browserCount > 0)
        --m_browserCount;
    if (m_browserCount == 0)
        m_router.cancelPending();
}

void BrowserClient::onLoadEnd(const BrowserPtr& browser)
{
    // The first browser to finish loading under a page key keeps it; later loads under the same
    // key change nothing.
    if (browser && !m_pageBrowsers.contains(m_pageKey))
        m_pageBrowsers.insert(m_pageKey, browser);
}

void BrowserClient::onLoadingStateChange(const BrowserPtr& browser, bool canGoBack, bool canGoForward)
{
    Q_UNUSED(browser)
    emit loadingStateChanged(canGoBack, canGoForward);
}

void BrowserClient::onDownloadUpdated(
    const BrowserPtr& browser, qint64 total, qint64 received, const QString& path, bool completed)
{
    emit downloadUpdated(browser, total, received, path, completed);
}

void BrowserClient::listenerDestroyed(Listener* listener)
{
    // Only the current listener is cleared; a view destroyed after another took over leaves the
    // newer one in place.
    if (m_listener == listener)
        m_listener = nullptr;
}

bool BrowserClient::onQuery(const BrowserPtr& browser, qint64 queryId, const QString& request, bool persistent,
    const QueryCallbackPtr& callback)
{
    Q_UNUSED(queryId)
    Q_UNUSED(persistent)
    if (browser && browser->hostWidget())
        setTopWindow(browser->hostWidget()->window());

    if (m_interceptor && m_interceptor->interceptQuery(m_topWindow, request, callback))
        return true;
    // Recorded first: the command may run at once and make another view the listener.
    if (Listener* listener = m_listener) {
        listener->setQueryBrowser(browser);
        listener->deliverPageQuery(request, callback);
    }
    // Always claims the query, so the router offers it to no later handler; without a listener it
    // stays pending until it is cancelled, its document is released or its browser closes.
    return true;
}

} // namespace engine
