#pragma once

#include "engine/browser_client.h"
#include "engine/callback_registry.h"

#include <QObject>

#include <memory>

namespace engine::headless {

class HeadlessBrowser;

// The in-process engine: makes browsers, keeps the renderer's callback
// registry and reports the engine callbacks to the client synchronously.
class HeadlessEngine : public QObject {
    Q_OBJECT
public:
    explicit HeadlessEngine(BrowserClient* client, QObject* parent = nullptr);

    BrowserClient* client() const { return m_client; }
    CallbackRegistry& registry() { return m_registry; }

    // A new browser shown by host, loading url (nothing when url is empty).
    std::shared_ptr<HeadlessBrowser> createBrowser(QWidget* host, const QString& url, bool popup = false);
    std::shared_ptr<HeadlessBrowser> browser(int identifier) const;
    std::shared_ptr<HeadlessBrowser> mainBrowser() const;

    quint64 newContext() { return ++m_lastContext; }

signals:
    // A browser entered a new document: the page may register its callbacks now.
    void documentCreated(engine::headless::HeadlessBrowser* browser);

private:
    friend class HeadlessBrowser;
    void browserClosed(HeadlessBrowser* browser);

    BrowserClient* m_client;
    CallbackRegistry m_registry;
    QList<std::shared_ptr<HeadlessBrowser>> m_browsers;
    int m_lastIdentifier = 0;
    quint64 m_lastContext = 0;
};

} // namespace engine::headless
