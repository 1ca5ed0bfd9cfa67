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

    std::shared_ptr<WebEngineBrowser> ownBrowser() const { return m_browser; }
    QWebEngineView* webView() const { return m_webView; }

protected:
    void createBrowser(const QString& url) override;
    void onBrowserCreated() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WebEngine* m_engine;
    std::shared_ptr<WebEngineBrowser> m_browser;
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
    WebEngine* m_engine;
};

} // namespace engine::webengine
