#pragma once

#include "engine/browser_client.h"
#include "engine/listener.h"

#include <QUrl>
#include <QWidget>

namespace engine {

// A widget that shows one browser and is the Qt end of the query channel:
// queries reach it on any thread and leave it as jsMessage on its own (at
// once when they arrive there, posted at high priority otherwise).
// Navigation and history act on the client's main browser, as every view does.
class View : public QWidget, public Listener {
    Q_OBJECT
public:
    View(BrowserClient* client, QWidget* parent);
    ~View() override;

    BrowserClient* client() const { return m_client; }
    // The browser navigation acts on: the client's main browser.
    BrowserPtr currentBrowser() const { return m_client->mainBrowser(); }

    // Loads url. The view's browser starts at the first show, valid resize or
    // navigateTo, whichever comes first, and is never replaced.
    virtual void navigateTo(const QUrl& url);
    // 0: no browser, 1: being created, 2: created.
    int browserState() const { return m_browserState; }
    void browserCreated(const BrowserPtr& browser) override;
    // Runs script in the main browser's main frame; false when there is none.
    bool evaluateJavaScript(const QString& script);

    // Lets the page go while the view is hidden: its document, its renderer process and the widget that
    // draws it. The browser itself stays (identifier, URL), and the next show loads its page again.
    // False when the view is shown, has no browser yet, was released already, or its backend keeps pages.
    bool releasePage();
    bool isPageReleased() const { return m_pageReleased; }
    // The browser this view shows; null before it exists.
    virtual BrowserPtr shownBrowser() const { return {}; }

    void deliverPageMessage(std::unique_ptr<MessageEvent> event) override;
    void deliverPageQuery(const QString& text, const QueryCallbackPtr& callback) override;

public slots:
    void back();
    void forward();
    void reload();

signals:
    void jsMessage(const QString& text, const engine::QueryCallbackPtr& callback);

protected:
    // Makes the view's browser, which starts loading url; called once, with a valid size.
    virtual void createBrowser(const QString& url) = 0;
    // The browser made by createBrowser exists now.
    virtual void onBrowserCreated() { }
    // Lets the browser's page go (see releasePage); false when the backend keeps it.
    virtual bool releaseBrowserPage() { return false; }
    // A new page for the browser, loading the URL it had.
    virtual void restoreBrowserPage() { }

    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startBrowser(const QSize& size);

    BrowserClient* m_client;
    int m_browserState = 0;
    bool m_pageReleased = false;
    QUrl m_url;
};

// Makes views of one backend; the composition root picks the factory.
class ViewFactory {
public:
    virtual ~ViewFactory() = default;
    // A new view, child of parent, with no browser yet.
    virtual View* createView(QWidget* parent) = 0;
};

} // namespace engine
