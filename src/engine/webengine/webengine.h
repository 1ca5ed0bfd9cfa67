#pragma once

#include "engine/browser_client.h"
#include "engine/callback_registry.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>

#include <memory>

class QWebEngineDownloadItem;
class QWebEnginePage;
class QWebEngineProfile;

namespace engine {
class EngineHooks;
}

namespace engine::webengine {

class WebEngineBrowser;
class HostSchemeHandler;

struct WebEngineSettings {
    QString storageFolder; // cache, cookies and page storage
    QString userAgent = QStringLiteral("tessavine");
    QString acceptLanguage; // empty: the system locale
    QColor background = QColor::fromRgba(0xFF222529);
    bool mouseCursorChangeDisabled = false; // pages cannot change the pointer's shape
    // Custom schemes (registered before the application object) whose requests the hooks answer.
    QList<QByteArray> hostSchemes;
};

// The product's engine: one QtWebEngine profile with the page bridge script,
// the browsers made on it and the renderer-side callback registry. It reports
// the engine's callbacks to the client and asks the hooks for decisions.
class WebEngine : public QObject {
    Q_OBJECT
public:
    WebEngine(BrowserClient* client, EngineHooks* hooks, const WebEngineSettings& settings, QObject* parent = nullptr);
    ~WebEngine() override;

    BrowserClient* client() const { return m_client; }
    EngineHooks* hooks() const { return m_hooks; }
    QWebEngineProfile* profile() const { return m_profile; }
    const WebEngineSettings& settings() const { return m_settings; }
    CallbackRegistry& registry() { return m_registry; }

    // A new browser shown by host; it loads nothing yet.
    std::shared_ptr<WebEngineBrowser> createBrowser(QWidget* host, bool popup = false);
    std::shared_ptr<WebEngineBrowser> browserForPage(const QWebEnginePage* page) const;
    quint64 newContext() { return ++m_lastContext; }

    // The script injected into every document: the web channel client and the page functions.
    static QString pageScript();

private:
    friend class WebEngineBrowser;
    void browserClosed(WebEngineBrowser* browser);
    void startDownload(QWebEngineDownloadItem* item);

    BrowserClient* m_client;
    EngineHooks* m_hooks;
    WebEngineSettings m_settings;
    QWebEngineProfile* m_profile;
    HostSchemeHandler* m_schemeHandler;
    CallbackRegistry m_registry;
    QList<std::shared_ptr<WebEngineBrowser>> m_browsers;
    int m_lastIdentifier = 0;
    quint64 m_lastContext = 0;
};

} // namespace engine::webengine
