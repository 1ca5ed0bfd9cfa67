#pragma once

#include "engine/view.h"

#include <memory>

class QWebEngineView;

namespace engine::webengine {

class WebEngine;
class WebEngineBrowser;

// A view showing one browser of the web engine. The browser starts at the
// first show, valid resize or navigateTo, and is never replaced.
class WebEngineView : public View {
    Q_OBJECT
public:
    WebEngineView(WebEngine* engine, QWidget* parent);
    ~WebEngineView() override;

    void navigateTo(const QUrl& url) override;
    void browserCreated(const BrowserPtr& browser) override;

    // 0: no browser, 1: being created, 2: created.
    int browserState() const { return m_browserState; }
    std::shared_ptr<WebEngineBrowser> ownBrowser() const { return m_browser; }
    QWebEngineView* webView() const { return m_webView; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool startBrowser(const QSize& size);

    WebEngine* m_engine;
    std::shared_ptr<WebEngineBrowser> m_browser;
    QWebEngineView* m_webView;
    int m_browserState = 0;
    QUrl m_url;
};

class WebEngineViewFactory : public ViewFactory {
public:
    explicit WebEngineViewFactory(WebEngine* engine)
        : m_engine(engine)
    {
    }
    View* createView(QWidget* parent) override;

private:
    WebEngine* m_engine;
};

} // namespace engine::webengine
