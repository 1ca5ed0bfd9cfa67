/*
 * Declares a view that shows one browser of a given engine, and the factory that makes such views.
 */
#pragma once

#include "engine/view.h"

#include <memory>

class QWebEngineView;

namespace engine::webengine {

class WebEngine;
class WebEngineBrowser;

// A view showing one browser of the web engine.
class WebEngineView : public View {
    Q_OBJECT
public:
    WebEngineView(WebEngine* engine, QWidget* parent);
    ~WebEngineView() override;

    // Shared with the engine's list of browsers.
    std::shared_ptr<WebEngineBrowser> ownBrowser() const { return m_browser; }
    BrowserPtr shownBrowser() const override;
    // The engine's widget; null while the page is released.
    QWebEngineView* webView() const { return m_webView; }

protected:
    void createBrowser(const QString& url) override;
    void onBrowserCreated() override;
    bool releaseBrowserPage() override;
    void restoreBrowserPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWebEngineView* makeWebView();

    WebEngine* m_engine;
    std::shared_ptr<WebEngineBrowser> m_browser;
    // Null between releaseBrowserPage and restoreBrowserPage.
    QWebEngineView* m_webView;
};

class WebEngineViewFactory : public ViewFactory {
public:
    explicit WebEngineViewFactory(WebEngine* engine)
        : m_engine(engine)
    {
    }
    View* createView(QWidget* parent) override;

private:
    QWebEngineView* makeWebView();

    WebEngine* m_engine;
};

} // namespace engine::webengine
