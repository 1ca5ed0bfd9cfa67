/*
 * Implements the page and browser types over QtWebEngine. WebEnginePage denies every feature
 * permission, asks the hooks about storage quota, sends navigations with a scheme outside the
 * engine's set to the hooks, and answers new windows with PopupCatcher pages. WebEngineBrowser
 * owns one page at a time, together with a PageBridge that a QWebChannel exposes to the page
 * script. Page messages carry a per-document token: a new token opens a Document with a fresh
 * engine context and releases the older documents' router and registry state. The page can be
 * replaced after a renderer crash, or released and later restored. replacePage rebuilds page,
 * bridge and channel, reconnects signals through attach, and tells the view through the
 * page-replaced handler.
 */
#include "engine/webengine/webengine_browser.h"

#include "engine/callback_registry.h"
#include "engine/engine_hooks.h"
#include "engine/webengine/page_bridge.h"
#include "engine/webengine/webengine.h"

#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>

namespace engine::webengine {

namespace {

// Catches the first navigation of a window a page tried to open, hands its URL
// to the hooks and goes away: no second browser is ever made.
class PopupCatcher : public QWebEnginePage {
public:
    // The engine is the catcher's parent, so WebEngine's destructor deletes any catcher that never
    // navigated.
    PopupCatcher(WebEngine* engine)
        : QWebEnginePage(engine->profile(), engine)
        , m_engine(engine)
    {
    }

protected:
    // The first navigation is the pop-up's target. It goes to the hooks and the catcher deletes
    // itself. Every navigation is refused, so nothing ever loads in it.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (!m_done) {
            m_done = true;
            m_engine->hooks()->popupRequested(url);
            deleteLater();
        }
        return false;
    }

private:
    WebEngine* m_engine;
    bool m_done = false;
};

// Schemes the engine loads itself. Any other scheme is treated as an external protocol.
bool isEngineScheme(const QString& scheme)
{
    static const QSet<QString> schemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
        QStringLiteral("about"), QStringLiteral("data"), QStringLiteral("blob"), QStringLiteral("qrc"),
        QStringLiteral("tessavine"), QStringLiteral("javascript"), QStringLiteral("ws"), QStringLiteral("wss"),
        QStringLiteral("chrome"), QStringLiteral("view-source"), QStringLiteral("filesystem") };
    return schemes.contains(scheme);
}

} // namespace

WebEnginePage::WebEnginePage(WebEngine* engine, QObject* parent)
    : QWebEnginePage(engine->profile(), parent)
    , m_engine(engine)
{
    // The background colour is set before anything loads, so it shows until the first paint.
    setBackgroundColor(engine->settings().background);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl& origin, QWebEnginePage::Feature feature) {
            // Location, camera, microphone, notifications, screen capture: a page has no need of them.
            setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
        });
    connect(this, &QWebEnginePage::quotaRequested, this, [this](QWebEngineQuotaRequest request) {
        // Each quota request goes to the hooks with the requested size in bytes.
        if (m_engine->hooks()->grantStorageQuota(request.requestedSize()))
            request.accept();
        else
            request.reject();
    });
}

QWebEnginePage* WebEnginePage::createWindow(WebWindowType type)
{
    // Tabs, windows and dialogs are all caught the same way.
    Q_UNUSED(type)
    return new PopupCatcher(m_engine);
}

bool WebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Checked for every frame and navigation type. A link with a scheme outside the set never
    // loads: the hooks get its URL and the navigation is refused.
    if (!isEngineScheme(url.scheme())) {
        m_engine->hooks()->externalProtocolRequested(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

WebEngineBrowser::WebEngineBrowser(WebEngine* engine, int identifier, QWidget* host, bool popup)
    : m_engine(engine)
    , m_identifier(identifier)
    , m_host(host)
    , m_popup(popup)
{
    // The page exists from construction, but none of its signals reach the browser until attach
    // runs.
    createPage();
}

void WebEngineBrowser::createPage()
{
    // The page has no QObject parent: the browser deletes it itself. The bridge and channel are
    // children of the page and go with it.
    m_page = new WebEnginePage(m_engine);
    m_bridge = new PageBridge(m_page);
    auto* channel = new QWebChannel(m_page);
    // The page script finds the bridge under this object name.
    channel->registerObject(QStringLiteral("tessavineBridge"), m_bridge);
    m_page->setWebChannel(channel);
}

void WebEngineBrowser::replacePage()
{
    // The old page is kept until the new one is connected and handed to the view. deleteLater then
    // lets any of its signals still on the stack finish.
    QWebEnginePage* old = m_page;
    createPage();
    attach();
    // The handler lets the view show the new page.
    if (m_pageReplaced)
        m_pageReplaced(m_page);
    if (old)
        old->deleteLater();
}

void WebEngineBrowser::renewPageAfterCrash()
{
    // A page whose renderer died never gets its channel transport back, so the
    // next load goes into a fresh page (its history starts anew).
    if (!m_crashed)
        return;
    m_crashed = false;
    replacePage();
}

bool WebEngineBrowser::releasePage()
{
    // Returns false when the browser is closed, already released, or has no page.
    if (m_closed || m_released || !m_page)
        return false;
    // Documents are released while the page still exists. The recorded URL is the committed one,
    // or the requested one if nothing had committed yet, for example during a first load.
    releaseDocuments();
    m_releasedUrl = m_page->url().isEmpty() ? m_page->requestedUrl().toString() : m_page->url().toString();
    m_released = true;
    m_crashed = false;
    // Deleted now, not later: the renderer goes with the last page that uses it.
    WebEnginePage* page = m_page;
    m_page = nullptr;
    m_bridge = nullptr;
    delete page;
    return true;
}

void WebEngineBrowser::restorePage()
{
    // Only a released browser can be restored. A URL passed to loadUrl while released has replaced
    // m_releasedUrl.
    if (m_closed || !m_released)
        return;
    m_released = false;
    replacePage();
    // With no recorded URL the new page stays blank.
    if (!m_releasedUrl.isEmpty())
        m_page->load(QUrl(m_releasedUrl));
}

WebEngineBrowser::~WebEngineBrowser()
{
    destroyPage();
}

void WebEngineBrowser::destroyPage()
{
    // m_page is a QPointer, so it is null if the page is already gone, and deleting null does
    // nothing. This makes the second call, from the engine's destructor and then from this one,
    // harmless.
    delete m_page.data();
}

void WebEngineBrowser::attach()
{
    // Each connection has the page as context, so it dies with the page, and replacePage calls
    // attach again for the new page. Every lambda holds only a weak pointer, so the page never
    // keeps the browser alive.
    const std::weak_ptr<WebEngineBrowser> weak = weak_from_this();
    QObject::connect(m_bridge, &PageBridge::pageMessage, m_page, [weak](const QString& token, const QJsonObject& message) {
        if (auto self = weak.lock())
            self->onPageMessage(token, message);
    });
    QObject::connect(m_page, &QWebEnginePage::loadStarted, m_page, [weak] {
        auto self = weak.lock();
        if (!self || self->m_closed)
            return;
        // The documents stay until a new one says hello: a load may end as a
        // download (or fail) and leave the current document in place.
        self->m_engine->client()->onLoadingStateChange(self, self->canGoBack(), self->canGoForward());
    });
    // Failed loads still report state and load end to the client, and then also reach the hooks
    // with the requested URL.
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [weak](bool ok) {
        auto self = weak.lock();
        if (!self || self->m_closed)
            return;
        BrowserClient* client = self->m_engine->client();
        client->onLoadingStateChange(self, self->canGoBack(), self->canGoForward());
        client->onLoadEnd(self);
        if (!ok)
            self->m_engine->hooks()->loadFailed(self, self->m_page->requestedUrl());
    });
    QObject::connect(m_page, &QWebEnginePage::renderProcessTerminated, m_page,
        [weak, page = m_page.data()](QWebEnginePage::RenderProcessTerminationStatus, int) {
            auto self = weak.lock();
            // A page replaced after a crash may still report its renderer's end.
            if (!self || self->m_closed || self->m_page != page)
                return;
            // Documents are released at once. Marking the crash and telling the hooks wait for the
            // queued call.
            self->releaseDocuments();
            // The page takes a new load only after this signal has returned.
            QMetaObject::invokeMethod(
                self->m_page,
                [weak] {
                    auto browser = weak.lock();
                    if (!browser || browser->m_closed)
                        return;
                    // The next loadUrl or reload then builds a fresh page.
                    browser->m_crashed = true;
                    browser->m_engine->hooks()->renderProcessTerminated(browser);
                },
                Qt::QueuedConnection);
        });
}

bool WebEngineBrowser::canGoBack() const
{
    // False while the page is released.
    return m_page && m_page->history()->canGoBack();
}

bool WebEngineBrowser::canGoForward() const
{
    return m_page && m_page->history()->canGoForward();
}

void WebEngineBrowser::goBack()
{
    if (!m_closed && m_page)
        m_page->triggerAction(QWebEnginePage::Back);
}

void WebEngineBrowser::goForward()
{
    if (!m_closed && m_page)
        m_page->triggerAction(QWebEnginePage::Forward);
}

void WebEngineBrowser::reload()
{
    if (m_closed || !m_page)
        return;
    if (m_crashed) {
        // The URL is read before renewPageAfterCrash replaces the page, then loaded into the new
        // page, whose history starts empty.
        const QUrl url = m_page->url();
        renewPageAfterCrash();
        m_page->load(url);
        return;
    }
    m_page->triggerAction(QWebEnginePage::Reload);
}

QString WebEngineBrowser::url() const
{
    // While released, this is the URL restorePage will load.
    if (m_released)
        return m_releasedUrl;
    return m_page ? m_page->url().toString() : QString();
}

void WebEngineBrowser::loadUrl(const QString& url)
{
    // While released, the URL is only recorded, and restorePage loads it.
    if (m_released) {
        m_releasedUrl = url;
        return;
    }
    if (m_closed || !m_page)
        return;
    // Does nothing unless the renderer crashed.
    renewPageAfterCrash();
    m_page->load(QUrl(url));
}

void WebEngineBrowser::executeJavaScript(const QString& script)
{
    if (!m_closed && m_page)
        m_page->runJavaScript(script);
}

void WebEngineBrowser::sendProcessMessage(const ProcessMessage& message)
{
    if (!m_closed)
        m_engine->registry().deliver(message, m_identifier);
}

void WebEngineBrowser::close()
{
    // Closing twice does nothing. The page itself is not deleted here.
    if (m_closed)
        return;
    releaseDocuments();
    m_closed = true;
    m_engine->browserClosed(this);
}

void WebEngineBrowser::releaseDocuments()
{
    // Each document's context is released in both the router and the registry. Its token is
    // remembered so that late messages from that document are dropped.
    for (auto it = m_documents.cbegin(); it != m_documents.cend(); ++it) {
        m_engine->client()->router()->releaseContext(it->context);
        m_engine->registry().releaseContext(it->context);
        m_releasedTokens.insert(it.key());
    }
    m_documents.clear();
}

void WebEngineBrowser::sendToPage(const QString& token, const QJsonObject& message)
{
    // m_bridge is null while the page is released, so nothing is sent.
    if (!m_closed && m_bridge)
        m_bridge->send(token, message);
}

void WebEngineBrowser::onPageMessage(const QString& token, const QJsonObject& message)
{
    // A token seen before the last load belongs to a document that is gone.
    if (m_closed || !m_page || token.isEmpty() || m_releasedTokens.contains(token))
        return;
    const QString op = message.value(QLatin1String("op")).toString();
    // Trust is decided for each message from the page's current URL.
    const bool trusted = m_engine->hooks()->mayCommandHost(m_page->url());

    auto it = m_documents.find(token);
    if (it == m_documents.end()) {
        // The bridge runs in the main frame only, so a new token is a new
        // document of the page, and its messages come after its predecessors'.
        releaseDocuments();
        it = m_documents.insert(token, Document { m_engine->newContext(), {} });
    }
    Document& document = *it;

    if (op == QLatin1String("query")) {
        if (trusted) {
            query(token, document, message);
        } else {
            m_engine->hooks()->queryRefused(m_page->url());
            sendToPage(token,
                QJsonObject { { QStringLiteral("kind"), QStringLiteral("result") },
                    { QStringLiteral("id"), message.value(QLatin1String("id")) }, { QStringLiteral("ok"), false },
                    { QStringLiteral("code"), 0 }, { QStringLiteral("text"), QString() } });
        }
    } else if (op == QLatin1String("cancel")) {
        // The id arrives as a JSON number (a double) and is truncated. take() removes the mapping,
        // and a missing id yields 0, so an unknown or repeated cancel does nothing.
        const qint64 pageId = qint64(message.value(QLatin1String("id")).toDouble());
        const qint64 routerId = document.routerIds.take(pageId);
        if (routerId != 0) {
            CancelArgument argument;
            argument.number = double(routerId);
            m_engine->client()->router()->cancel(shared_from_this(), document.context, argument);
        }
    } else if (op == QLatin1String("register") && trusted) {
        const QString name = message.value(QLatin1String("name")).toString();
        const std::weak_ptr<WebEngineBrowser> weak = weak_from_this();
        // The callback is tied to this document's context, so releasing the document removes it.
        // The captured token sends its events to this document only.
        m_engine->registry().add(name, m_identifier, document.context,
            [weak, token](const QString& eventName, const QJsonArray& arguments) -> std::optional<bool> {
                if (auto self = weak.lock())
                    self->sendToPage(token,
                        QJsonObject { { QStringLiteral("kind"), QStringLiteral("event") },
                            { QStringLiteral("name"), eventName }, { QStringLiteral("args"), arguments } });
                // The page's own return value stays in the page: delivery is asynchronous.
                return std::nullopt;
            });
    }
}

void WebEngineBrowser::query(const QString& token, Document& document, const QJsonObject& message)
{
    // A missing or non-numeric id becomes 0.
    const qint64 pageId = qint64(message.value(QLatin1String("id")).toDouble());
    QueryArgument argument = QueryArgument::forRequest(message.value(QLatin1String("request")).toString(), false);
    // A missing persistent flag reads as false.
    argument.persistent = message.value(QLatin1String("persistent")).toBool();
    argument.members.insert(QStringLiteral("persistent"), JsType::Boolean);

    const std::weak_ptr<WebEngineBrowser> weak = weak_from_this();
    const quint64 context = document.context;
    const bool persistent = argument.persistent;
    const auto call = m_engine->client()->router()->query(
        shared_from_this(), context, argument, [weak, token, pageId, context, persistent](const QueryResult& result) {
            auto self = weak.lock();
            if (!self)
                return;
            // Failed or one-shot queries drop their cancel mapping, while successful persistent
            // ones stay cancellable. The document is found by context rather than captured by
            // reference, because it may have been released since.
            if (!result.success || !persistent) {
                for (Document& d : self->m_documents) {
                    if (d.context == context)
                        d.routerIds.remove(pageId);
                }
            }
            // The result goes out under the query's original token whenever the browser is open
            // and has a bridge.
            self->sendToPage(token,
                QJsonObject { { QStringLiteral("kind"), QStringLiteral("result") }, { QStringLiteral("id"), pageId },
                    { QStringLiteral("ok"), result.success }, { QStringLiteral("code"), result.code },
                    { QStringLiteral("text"), result.text } });
        });
    // The handler may have answered already; only a query still pending can be cancelled.
    if (call.queryId && m_engine->client()->router()->isPending(*call.queryId))
        document.routerIds.insert(pageId, *call.queryId);
}

} // namespace engine::webengine
