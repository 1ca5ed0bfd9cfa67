#pragma once

#include "engine/browser.h"
#include "engine/listener.h"
#include "engine/message_router.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <functional>

namespace engine {

// Answers some page queries itself, as they arrive and before they are posted
// to the listener (window commands that must not wait behind a busy queue).
class QueryInterceptor {
public:
    virtual ~QueryInterceptor() = default;
    // True when the query was taken (answered, or deliberately left unanswered); topWindow is the window of the
    // querying browser and may be null.
    virtual bool interceptQuery(QWidget* topWindow, const QString& request, const QueryCallbackPtr& callback) = 0;
};

// The host's side of every browser, whatever the backend: the message router
// and the query bridge, the main browser, the page registry, the latest
// querying window. Backends report the engine's callbacks here; views become
// its listener; callbacks that concern pages (navigation state, downloads) come
// out as signals. Lives on the GUI thread.
class BrowserClient : public QObject, private MessageRouter::Handler {
    Q_OBJECT
public:
    explicit BrowserClient(QueryInterceptor* interceptor = nullptr, QObject* parent = nullptr);
    ~BrowserClient() override;

    MessageRouter* router() { return &m_router; }

    // Engine callbacks.
    void onAfterCreated(const BrowserPtr& browser);
    void onBeforeClose(const BrowserPtr& browser);
    void onLoadEnd(const BrowserPtr& browser);
    void onLoadingStateChange(const BrowserPtr& browser, bool canGoBack, bool canGoForward);
    // A download of browser progressed (completed false), or was written in full (completed true, once, after its
    // progress).
    void onDownloadUpdated(
        const BrowserPtr& browser, qint64 total, qint64 received, const QString& path, bool completed);

    BrowserPtr mainBrowser() const { return m_mainBrowser; }
    int mainBrowserId() const { return m_mainBrowserId; }
    int browserCount() const { return m_browserCount; }

    void setTopWindow(QWidget* window) { m_topWindow = window; }
    QWidget* topWindow() const { return m_topWindow; }

    // The view that receives page queries; a view unsets itself when destroyed.
    void setListener(Listener* listener) { m_listener = listener; }
    Listener* listener() const { return m_listener; }
    void listenerDestroyed(Listener* listener);

    void setPageKey(const QString& url) { m_pageKey = url; }
    QString pageKey() const { return m_pageKey; }
    void setStartupUrl(const QString& url) { m_startupUrl = url; }
    QString startupUrl() const { return m_startupUrl; }
    QMap<QString, BrowserPtr> pageBrowsers() const { return m_pageBrowsers; }

signals:
    void loadingStateChanged(bool canGoBack, bool canGoForward);
    void downloadUpdated(
        const engine::BrowserPtr& browser, qint64 total, qint64 received, const QString& path, bool completed);

private:
    bool onQuery(const BrowserPtr& browser, qint64 queryId, const QString& request, bool persistent,
        const QueryCallbackPtr& callback) override;

    MessageRouter m_router;
    QueryInterceptor* m_interceptor;
    BrowserPtr m_mainBrowser;
    int m_mainBrowserId = 0;
    int m_browserCount = 0;
    QList<BrowserPtr> m_popupBrowsers;
    QPointer<QWidget> m_topWindow;
    Listener* m_listener = nullptr;
    QString m_pageKey;
    QString m_startupUrl;
    QMap<QString, BrowserPtr> m_pageBrowsers;
};

} // namespace engine
