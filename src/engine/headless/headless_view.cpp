/*
 * Shows a centered placeholder label in place of a page and drives a headless browser it owns,
 * closing that browser when the view is destroyed.
 */
#include "engine/headless/headless_view.h"

#include "engine/headless/headless_browser.h"
#include "engine/headless/headless_engine.h"

#include <QLabel>
#include <QVBoxLayout>

namespace engine::headless {

HeadlessView::HeadlessView(HeadlessEngine* engine, QWidget* parent)
    : View(engine->client(), parent)
    , m_engine(engine)
    , m_label(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background-color: #222529; color: #8a8f98;"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(QStringLiteral("tessavine"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
}

HeadlessView::~HeadlessView()
{
    // Closing drops the browser's pending queries and callbacks and reports its end to the engine
    // and client.
    if (m_browser)
        m_browser->close();
}

void HeadlessView::createBrowser(const QString& url)
{
    // Created with no URL, so the client hears of the creation before the first load begins.
    m_browser = m_engine->createBrowser(this, QString(), false);
    m_browser->loadUrl(url);
}

void HeadlessView::navigateTo(const QUrl& url)
{
    View::navigateTo(url);
    m_label->setToolTip(url.toString());
}

View* HeadlessViewFactory::createView(QWidget* parent)
{
    return new HeadlessView(m_engine, parent);
}

BrowserPtr HeadlessView::shownBrowser() const
{
    return m_browser;
}

} // namespace engine::headless
