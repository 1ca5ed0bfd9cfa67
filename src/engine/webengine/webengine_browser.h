#pragma once

#include "engine/browser.h"
#include "engine/message_router.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>
#include <memory>

namespace engine::webengine {

class PageBridge;
class WebEngine;

// The QtWebEngine page of one browser: refuses pop-ups, unknown schemes,
// storage beyond the quota and every permission request, and reports them to the hooks.
class WebEnginePage : public QWebEnginePage {
    Q_OBJECT
public:
    WebEnginePage(WebEngine* engine, QObject* parent = nullptr);

signals:
    // Every console line of the page's documents, uncaught script errors included (level ErrorMessageLevel).
    void consoleMessage(int level, const QString& message, int line, const QString& source);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int line, const QString& source) override
    {
        emit consoleMessage(int(level), message, line, source);
    }

private:
    WebEngine* m_engine;
};

// One browser on the web engine. Each document of its page gets a context of
// its own; the first message of a new document (its "hello") releases the old documents' queries and event
// callbacks. Only documents the hooks trust may query the host or register callbacks.
class WebEngineBrowser : public Browser, public Frame, public std::enable_shared_from_this<WebEngineBrowser> {
public:
    WebEngineBrowser(WebEngine* engine, int identifier, QWidget* host, bool popup);
    ~WebEngineBrowser() override;

    // Connects the page's signals; called once the browser is owned by a shared pointer.
    void attach();
    QWebEnginePage* page() const { return m_page; }
    // Deletes the page now (before the profile goes away).
    void destroyPage();
    // Deletes the page, and with it its documents and, when no other page uses it, its renderer process. The
    // browser stays open and keeps the page's URL; restorePage() brings a page back. False when the browser is
    // closed or its page released already.
    bool releasePage();
    // A new page loading the released page's URL, or the URL asked for since.
    void restorePage();
    bool isPageReleased() const { return m_released; }
    // Called with the new page when a load after a renderer crash, or restorePage(), replaced the old one.
    void setPageReplacedHandler(std::function<void(QWebEnginePage*)> handler) { m_pageReplaced = std::move(handler); }

    // Browser
    int identifier() const override { return m_identifier; }
    Frame* mainFrame() override { return this; }
    bool isPopup() const override { return m_popup; }
    QWidget* hostWidget() const override { return m_host; }
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    void sendProcessMessage(const ProcessMessage& message) override;
    void close() override;

    // Frame
    QString url() const override;
    void loadUrl(const QString& url) override;
    void executeJavaScript(const QString& script) override;

    bool isClosed() const { return m_closed; }
    // Documents that talked to the host and were not released yet.
    int documentCount() const { return m_documents.size(); }

private:
    struct Document {
        quint64 context = 0;
        QHash<qint64, qint64> routerIds; // the page's query id -> the router's
    };

    void createPage();
    void replacePage();
    void renewPageAfterCrash();
    void onPageMessage(const QString& token, const QJsonObject& message);
    void query(const QString& token, Document& document, const QJsonObject& message);
    void releaseDocuments();
    void sendToPage(const QString& token, const QJsonObject& message);

    WebEngine* m_engine;
    int m_identifier;
    QPointer<QWidget> m_host;
    bool m_popup;
    bool m_closed = false;
    bool m_crashed = false;
    bool m_released = false;
    QString m_releasedUrl; // what restorePage() loads
    QPointer<WebEnginePage> m_page;
    PageBridge* m_bridge = nullptr;
    std::function<void(QWebEnginePage*)> m_pageReplaced;
    QHash<QString, Document> m_documents;
    QSet<QString> m_releasedTokens;
};

} // namespace engine::webengine
