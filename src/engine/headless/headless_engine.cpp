/*
 * Creates headless browsers with identifiers 1, 2, 3 and so on, keeps them alive in a list, and
 * reports their creation and closing to the client as they happen.
 */
#include "engine/headless/headless_engine.h"

#include "engine/headless/headless_browser.h"

namespace engine::headless {

HeadlessEngine::HeadlessEngine(BrowserClient* client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
}

std::shared_ptr<HeadlessBrowser> HeadlessEngine::createBrowser(QWidget* host, const QString& url, bool popup)
{
    // Listed before the client is told, so browser() finds it from inside the creation callbacks.
    auto browser = std::make_shared<HeadlessBrowser>(this, ++m_lastIdentifier, host, popup);
    m_browsers.append(browser);
    m_client->onAfterCreated(browser);
    if (!url.isEmpty())
        browser->loadUrl(url);
    return browser;
}

std::shared_ptr<HeadlessBrowser> HeadlessEngine::browser(int identifier) const
{
    for (const auto& b : m_browsers) {
        if (b->identifier() == identifier)
            return b;
    }
    return {};
}

std::shared_ptr<HeadlessBrowser> HeadlessEngine::mainBrowser() const
{
    const BrowserPtr main = m_client->mainBrowser();
    // Null when the client's main browser is not one of this engine's.
    return main ? browser(main->identifier()) : nullptr;
}

void HeadlessEngine::browserClosed(HeadlessBrowser* closed)
{
    for (int i = 0; i < m_browsers.size(); ++i) {
        if (m_browsers[i].get() == closed) {
            // Taken out but held, so the browser outlives the client's close callback even if the
            // list was its last owner.
            const auto keep = m_browsers.takeAt(i);
            m_client->onBeforeClose(keep);
            return;
        }
    }
}

} // namespace engine::headless
