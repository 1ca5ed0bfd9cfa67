#include "engine/headless/headless_view.h"

#include "engine/headless/headless_browser.h"
#include "engine/headless/headless_engine.h"

#include <QLabel>
#include <QResizeEvent>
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
    if (m_browser)
        m_browser->close();
}

bool HeadlessView::startBrowser(const QSize& size)
{
    if (m_browserState != 0 || size.width() < 1 || size.height() < 1)
        return false;
    client()->setListener(this);
    m_browserState = 1;
    m_browser = m_engine->createBrowser(this, QString(), false);
    m_browser->loadUrl(m_url.isEmpty() ? QStringLiteral("about:blank") : m_url.toString());
    return true;
}

void HeadlessView::browserCreated(const BrowserPtr& browser)
{
    Q_UNUSED(browser)
    m_browserState = 2;
}

void HeadlessView::navigateTo(const QUrl& url)
{
    m_url = url;
    if (m_browserState == 0) {
        startBrowser(size());
    } else if (m_browserState == 2 && !m_url.isEmpty()) {
        if (const BrowserPtr browser = currentBrowser())
            browser->mainFrame()->loadUrl(m_url.toString());
    }
    m_label->setToolTip(m_url.toString());
}

void HeadlessView::showEvent(QShowEvent* event)
{
    startBrowser(size());
    View::showEvent(event);
}

void HeadlessView::resizeEvent(QResizeEvent* event)
{
    if (m_browserState == 0)
        startBrowser(event->size());
    View::resizeEvent(event);
}

View* HeadlessViewFactory::createView(QWidget* parent)
{
    return new HeadlessView(m_engine, parent);
}

} // namespace engine::headless
