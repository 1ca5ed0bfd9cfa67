#pragma once

#include "engine/view.h"

#include <memory>

class QLabel;

namespace engine::headless {

class HeadlessBrowser;
class HeadlessEngine;

// A view whose browser is a headless one. It shows a quiet placeholder in
// place of a page, so the window it sits in still looks like the client.
class HeadlessView : public View {
    Q_OBJECT
public:
    HeadlessView(HeadlessEngine* engine, QWidget* parent);
    ~HeadlessView() override;

    void navigateTo(const QUrl& url) override;
    std::shared_ptr<HeadlessBrowser> ownBrowser() const { return m_browser; }
    BrowserPtr shownBrowser() const override;

protected:
    void createBrowser(const QString& url) override;

private:
    HeadlessEngine* m_engine;
    std::shared_ptr<HeadlessBrowser> m_browser;
    QLabel* m_label;
};

class HeadlessViewFactory : public ViewFactory {
public:
    explicit HeadlessViewFactory(HeadlessEngine* engine)
        : m_engine(engine)
    {
    }
    View* createView(QWidget* parent) override;

private:
    HeadlessEngine* m_engine;
};

} // namespace engine::headless
