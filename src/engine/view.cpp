#include "engine/view.h"

#include <QCoreApplication>
#include <QThread>

namespace engine {

View::View(BrowserClient* client, QWidget* parent)
    : QWidget(parent)
    , m_client(client)
{
}

View::~View()
{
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
    auto* message = static_cast<MessageEvent*>(event);
    emit jsMessage(message->text(), message->callback());
}

} // namespace engine
