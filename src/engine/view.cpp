#include "engine/view.h"

#include <QCoreApplication>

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
