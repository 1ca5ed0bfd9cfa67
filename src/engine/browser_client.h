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

// Moves and minimises top-level windows for the two window queries a page
// makes without going through the dispatcher.
class WindowPlacement {
public:
    virtual ~WindowPlacement() = default;
    // Moves window by (dx, dy) and gives it the size width x height.
    virtual void moveWindow(QWidget* window, int dx, int dy, int width, int height) = 0;
    // Minimises window, or restores it when it is minimised already.
    virtual void toggleMinimized(QWidget* window) = 0;
};

// The host's side of every browser, whatever the backend: the message router
// and the query bridge, the main browser, the page registry, the latest
// querying window and the event operations. Backends report the engine's
// callbacks here; views become its listener. Lives on the GUI thread; event
// operations called from other threads are re-posted there.
class BrowserClient : public QObject, private MessageRouter::Handler {
    Q_OBJECT
public:
    explicit BrowserClient(WindowPlacement* placement, QObject* parent = nullptr);
    ~BrowserClient() override;

    MessageRouter* router() { return &m_router; }

    // Engine callbacks.
    void onAfterCreated(const BrowserPtr& browser);
    void onBeforeClose(const BrowserPtr& browser);
    void onLoadEnd(const BrowserPtr& browser);
    void onLoadingStateChange(const BrowserPtr& browser, bool canGoBack, bool canGoForward);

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

    // Event operations: one host event each, to the recipients of its name.
    void PushDevicesChanged(int kind);
    void PushDeviceData(const QByteArray& bytes);
    void PushBrowserMsg(const QString& text, const QString& pageUrl);
    void PushSwitchVirtualDevice();
    void PushNavState(bool canGoBack, bool canGoForward);
    void PushCurrentProp(int propIndex, int proMode);
    void PushDownState(const BrowserPtr& browser, int total, int received, const QString& path);
    void PushUpdateState(const QString& text);
    void PushMusicData(const QString& text, const QString& pageUrl);

    // A command family's host event: the same operations by name. "OnBrowserMsg"
    // and "OnRGBMusicData" take (text, pageUrl), "OnDeviceData" (bytes),
    // "DevicesChanged" (kind), "navStateChanged" and "currentPropChanged" their two
    // values, "RefreshUpdateState" (text), "RefreshDownState" (total, received, path)
    // to the main browser. Returns false for a name the host does not send.
    bool pushHostEvent(const QString& name, const QVariantList& args);

    // The text an "OnDeviceData" event carries for bytes: lower-case hexadecimal, joined by ",".
    static QString deviceDataText(const QByteArray& bytes);

private:
    bool onQuery(const BrowserPtr& browser, qint64 queryId, const QString& request, bool persistent,
        const QueryCallbackPtr& callback) override;
    bool onGuiThread(std::function<void()> work);
    void send(const BrowserPtr& browser, const ProcessMessage& message);

    MessageRouter m_router;
    WindowPlacement* m_placement;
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

// Reads the numbers of a window-move query after its word and separator:
// integers, each optionally followed by one ",". Reading stops at the first
// text that is not a number.
QVector<int> parseMoveNumbers(const QString& text);

} // namespace engine
