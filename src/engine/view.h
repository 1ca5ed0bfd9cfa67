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

    // Loads url, starting the view's browser on first use.
    virtual void navigateTo(const QUrl& url) = 0;
    // Runs script in the main browser's main frame; false when there is none.
    bool evaluateJavaScript(const QString& script);

    void deliverPageMessage(std::unique_ptr<MessageEvent> event) override;

public slots:
    void back();
    void forward();
    void reload();

signals:
    void jsMessage(const QString& text, engine::QueryCallbackPtr callback);

protected:
    void customEvent(QEvent* event) override;

private:
    BrowserClient* m_client;
};

// Makes views of one backend; the composition root picks the factory.
class ViewFactory {
public:
    virtual ~ViewFactory() = default;
    // A new view, child of parent, with no browser yet.
    virtual View* createView(QWidget* parent) = 0;
};

} // namespace engine
