/*
 * Builds the widget side of one browser: a QWebEngineView subclass filling the view's layout,
 * which refuses link drags and shows the page of a browser created by createBrowser. When the
 * browser replaces its page, the handler points the widget at the new one. Releasing the page
 * deletes the widget first, and restoring builds a new widget before the page comes back. With
 * cursor changes disabled, an event filter on the widget, and on each child widget added to it,
 * forces an arrow cursor. The destructor detaches the page, drops the handler and closes the
 * browser.
 */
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
        // A drag offering a link action is refused whole, even if it also offers copy or move.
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
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The widget exists from construction; the browser only once createBrowser runs.
    m_webView = makeWebView();
}

WebEngineView::~WebEngineView()
{
    // The browser's page is detached from the widget before the widget is destroyed as a child of
    // this view.
    if (m_webView)
        m_webView->setPage(nullptr);
    if (m_browser) {
        // The handler captures this, so it is cleared before the view goes.
        m_browser->setPageReplacedHandler({});
        m_browser->close();
    }
}

QWebEngineView* WebEngineView::makeWebView()
{
    auto* webView = new BrowserWidget(this);
    webView->setContextMenuPolicy(Qt::NoContextMenu);
    layout()->addWidget(webView);
    if (m_engine->settings().mouseCursorChangeDisabled)
        webView->installEventFilter(this);
    return webView;
}

void WebEngineView::createBrowser(const QString& url)
{
    m_browser = m_engine->createBrowser(this, false);
    // The page is set on the widget before the load starts, so the first paint lands in it.
    m_webView->setPage(m_browser->page());
    m_browser->setPageReplacedHandler([this](QWebEnginePage* page) {
        if (m_webView)
            m_webView->setPage(page);
    });
    m_browser->loadUrl(url);
}

BrowserPtr WebEngineView::shownBrowser() const
{
    return m_browser;
}

bool WebEngineView::releaseBrowserPage()
{
    if (!m_browser || m_browser->isClosed() || m_browser->isPageReleased())
        return false;
    // The widget goes first: it holds the page's drawing surface and must not outlive the page.
    delete m_webView;
    m_webView = nullptr;
    return m_browser->releasePage();
}

void WebEngineView::restoreBrowserPage()
{
    // The widget is rebuilt before restorePage, so the page-replaced handler can set the new page
    // on it.
    if (!m_webView)
        m_webView = makeWebView();
    if (m_browser)
        m_browser->restorePage();
    // A widget made while the view is hidden stays hidden.
    if (isVisible())
        m_webView->show();
}

void WebEngineView::onBrowserCreated()
{
    const QString script = startScript();
    // An empty script, for example when the resource is absent, is not evaluated.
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
    // Events are never swallowed here.
    return View::eventFilter(watched, event);
}

View* WebEngineViewFactory::createView(QWidget* parent)
{
    return new WebEngineView(m_engine, parent);
}

} // namespace engine::webengine
