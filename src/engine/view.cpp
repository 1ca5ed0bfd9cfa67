/*
 * Runs a view's browser lifecycle and hands page queries to Qt code. The browser state goes from 0
 * to 1 in startBrowser and from 1 to 2 in browserCreated; navigation and page release act only at
 * 2. Queries that arrive on the view's thread are emitted as jsMessage at once. Those from other
 * threads are posted as MessageEvents, which customEvent turns into the same signal.
 */
#include "engine/view.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QThread>

namespace engine {

View::View(BrowserClient* client, QWidget* parent)
    : QWidget(parent)
    , m_client(client)
{
}

View::~View()
{
    // The client is called here without a check, so it must outlive the view.
    m_client->listenerDestroyed(this);
}

bool View::evaluateJavaScript(const QString& script)
{
    const BrowserPtr browser = currentBrowser();
    if (!browser || !browser->mainFrame())
        return false;
    browser->mainFrame()->executeJavaScript(script);
    return true;
}

bool View::releasePage()
{
    // Each condition makes the call a no-op that returns false. The backend is asked last, so a
    // shown or already released view never reaches it.
    if (m_pageReleased || m_browserState != 2 || isVisible() || !releaseBrowserPage())
        return false;
    m_pageReleased = true;
    return true;
}

void View::deliverPageMessage(std::unique_ptr<MessageEvent> event)
{
    // Already on the view's thread (both backends query there): a posted round adds
    // a wake-up and a turn of the event loop and changes nothing the page can see.
    if (QThread::currentThread() == thread()) {
        emit jsMessage(event->text(), event->callback());
        return;
    }
    QCoreApplication::postEvent(this, event.release(), Qt::HighEventPriority);
}

void View::deliverPageQuery(const QString& text, const QueryCallbackPtr& callback)
{
    // As above, without an event to allocate when none is posted.
    if (QThread::currentThread() == thread()) {
        emit jsMessage(text, callback);
        return;
    }
    QCoreApplication::postEvent(this, new MessageEvent(text, callback), Qt::HighEventPriority);
}

void View::startBrowser(const QSize& size)
{
    // Guards both the single start and the size: a 0x0 resize or a show before layout does
    // nothing, and a later valid resize starts the browser.
    if (m_browserState != 0 || size.width() < 1 || size.height() < 1)
        return;
    m_client->setListener(this);
    m_browserState = 1;
    // An empty URL opens about:blank, so the browser can start before any navigateTo.
    createBrowser(m_url.isEmpty() ? QStringLiteral("about:blank") : m_url.toString());
}

void View::browserCreated(const BrowserPtr& browser)
{
    Q_UNUSED(browser)
    m_browserState = 2;
    onBrowserCreated();
}

void View::navigateTo(const QUrl& url)
{
    m_url = url;
    // Before a browser exists the URL is only stored as the start URL. If the size is still
    // invalid, the first valid show or resize uses it.
    if (m_browserState == 0) {
        startBrowser(size());
    } else if (m_browserState == 2 && !m_url.isEmpty()) {
        if (const BrowserPtr browser = currentBrowser())
            browser->mainFrame()->loadUrl(m_url.toString());
    }
}

void View::showEvent(QShowEvent* event)
{
    // A released page is restored first. Once the state is 2, the startBrowser call that follows
    // does nothing.
    if (m_pageReleased) {
        m_pageReleased = false;
        restoreBrowserPage();
    }
    startBrowser(size());
    QWidget::showEvent(event);
}

void View::resizeEvent(QResizeEvent* event)
{
    startBrowser(event->size());
    QWidget::resizeEvent(event);
}

void View::back()
{
    if (const BrowserPtr browser = currentBrowser())
        browser->goBack();
}

void View::forward()
{
    if (const BrowserPtr browser = currentBrowser())
        browser->goForward();
}

void View::reload()
{
    if (const BrowserPtr browser = currentBrowser())
        browser->reload();
}

void View::customEvent(QEvent* event)
{
    if (event->type() != MessageEvent::eventType())
        return;
    // The type check above makes the static cast hold; Qt deletes the posted event after delivery.
    auto* message = static_cast<MessageEvent*>(event);
    emit jsMessage(message->text(), message->callback());
}

} // namespace engine
