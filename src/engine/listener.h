#pragma once

#include "engine/browser.h"
#include "engine/message_router.h"

#include <QEvent>
#include <QString>

#include <memory>

namespace engine {

// One page query on its way to the Qt side, with the callback that answers it.
class MessageEvent : public QEvent {
public:
    MessageEvent(const QString& text, QueryCallbackPtr callback)
        : QEvent(eventType())
        , m_text(text)
        , m_callback(std::move(callback))
    {
    }
    static QEvent::Type eventType();

    const QString& text() const { return m_text; }
    const QueryCallbackPtr& callback() const { return m_callback; }

private:
    QString m_text;
    QueryCallbackPtr m_callback;
};

// The Qt end of the query channel (a view). The client hands it every page
// query it does not answer itself, and records which browser asked last.
class Listener {
public:
    virtual ~Listener() = default;
    // A browser was created through the client while this listener was current.
    virtual void browserCreated(const BrowserPtr& browser) = 0;
    // Takes one query; the listener owns the event from here. The command may run before this returns.
    virtual void deliverPageMessage(std::unique_ptr<MessageEvent> event) = 0;
    // The same for a query not yet wrapped in an event; a listener that can take it at once need not make one.
    virtual void deliverPageQuery(const QString& text, const QueryCallbackPtr& callback)
    {
        deliverPageMessage(std::make_unique<MessageEvent>(text, callback));
    }

    // The browser of the latest query (or of the main browser's creation).
    BrowserPtr queryBrowser() const { return m_queryBrowser; }
    void setQueryBrowser(const BrowserPtr& browser) { m_queryBrowser = browser; }

private:
    BrowserPtr m_queryBrowser;
};

} // namespace engine
