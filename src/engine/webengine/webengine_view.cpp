#include "engine/webengine/webengine_view.h"

#include "engine/webengine/webengine.h"
#include "engine/webengine/webengine_browser.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace engine::webengine {

namespace {

// Dropping a link onto a page would navigate it away from our pages.
class BrowserWidget : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->possibleActions() & Qt::LinkAction) {
            event->ignore();
            return;
        }
        QWebEngineView::dragEnterEvent(event);
    }
};

// The script run in each new browser; nothing ships it today.
QString startScript()
{
    QFile file(QStringLiteral(":/drive/inter"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

WebEngineView::WebEngineView(WebEngine* engine, QWidget* parent)
    : View(engine->client(), parent)
    , m_engine(engine)
    , m_webView(new BrowserWidget(this))
{
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);
    if (engine->settings().mouseCursorChangeDisabled)
        m_webView->installEventFilter(this);
}

WebEngineView::~WebEngineView()
{
    m_webView->setPage(nullptr);
    if (m_browser)
        m_browser->close();
}

void WebEngineView::createBrowser(const QString& url)
{
    m_browser = m_engine->createBrowser(this, false);
    m_webView->setPage(m_browser->page());
    m_browser->setPageReplacedHandler([view = m_webView](QWebEnginePage* page) { view->setPage(page); });
    m_browser->loadUrl(url);
}

void WebEngineView::onBrowserCreated()
{
    const QString script = startScript();
    if (!script.isEmpty())
        evaluateJavaScript(script);
}

bool WebEngineView::eventFilter(QObject* watched, QEvent* event)
{
    // The engine draws into a child widget it creates itself; keep its cursor an arrow.
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    } else if (event->type() == QEvent::CursorChange && watched != m_webView) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->cursor().shape() != Qt::ArrowCursor)
            widget->setCursor(Qt::ArrowCursor);
    }
    return View::eventFilter(watched, event);
}

View* WebEngineViewFactory::createView(QWidget* parent)
{
    return new WebEngineView(m_engine, parent);
}

} // namespace engine::webengine
