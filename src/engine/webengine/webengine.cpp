/*
 * Sets up the single QtWebEngine profile that every browser of this engine shares. The constructor
 * sets its storage paths, cookie policy, user agent, accept-language and custom scheme handlers,
 * and injects the bridge script into each main-frame document. Browsers come from createBrowser
 * and are kept as shared pointers in m_browsers until each reports its close through
 * browserClosed. Downloads from any page go to the hooks for a target path, and progress is
 * reported to the client against the browser that owns the page. The destructor deletes every page
 * while the profile, a child of this object, still exists.
 */
#include "engine/webengine/webengine.h"

#include "engine/engine_hooks.h"
#include "engine/webengine/host_scheme_handler.h"
#include "engine/webengine/webengine_browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// Q_INIT_RESOURCE has to be expanded outside any namespace, so it sits in this free function and
// is called from inside the namespace.
static void initWebEngineResources()
{
    Q_INIT_RESOURCE(webengine);
}

namespace engine::webengine {

namespace {

// Returns an empty string when the resource cannot be opened, so a missing shim gives an empty
// page script.
QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString WebEngine::pageScript()
{
    // pageScript is static and may run before any engine exists, so it registers the resources
    // itself.
    initWebEngineResources();
    QString shim = readResource(QStringLiteral(":/tessavine/webengine/page_shim.js"));
    // The placeholder comment in the shim is replaced by the whole web channel client, so both
    // arrive as one script. If the placeholder is absent, nothing is inserted.
    shim.replace(QStringLiteral("/*QWEBCHANNEL_JS*/"), readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
    return shim;
}

WebEngine::WebEngine(BrowserClient* client, EngineHooks* hooks, const WebEngineSettings& settings, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_hooks(hooks)
    , m_settings(settings)
    , m_profile(new QWebEngineProfile(QStringLiteral("tessavine"), this))
    , m_schemeHandler(new HostSchemeHandler(hooks, this))
{
    // With no folder, the profile keeps its default paths. The folder is created first so the
    // profile can write cache and storage into it.
    if (!m_settings.storageFolder.isEmpty()) {
        QDir().mkpath(m_settings.storageFolder);
        m_profile->setPersistentStoragePath(m_settings.storageFolder);
        m_profile->setCachePath(m_settings.storageFolder);
    }
    // Session cookies are written to disk as well, so they survive a restart.
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    m_profile->setHttpUserAgent(m_settings.userAgent);
    // An empty setting falls back to the system locale's BCP 47 name, for example "en-US".
    m_profile->setHttpAcceptLanguage(
        m_settings.acceptLanguage.isEmpty() ? QLocale::system().bcp47Name() : m_settings.acceptLanguage);
    // One handler object answers every listed scheme.
    for (const QByteArray& scheme : qAsConst(m_settings.hostSchemes))
        m_profile->installUrlSchemeHandler(scheme, m_schemeHandler);

    QWebEngineScript script;
    script.setName(QStringLiteral("tessavine-page-bridge"));
    script.setSourceCode(pageScript());
    // The script runs before the document's own scripts, and in the main world so those scripts
    // can call the page functions.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // The web channel reaches one document per page: the main frame's.
    script.setRunsOnSubFrames(false);
    m_profile->scripts()->insert(script);

    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &WebEngine::startDownload);
}

WebEngine::~WebEngine()
{
    // Pages must go before their profile.
    const auto browsers = m_browsers;
    // Every browser is closed, with its client callbacks, before any page is deleted.
    for (const auto& browser : browsers)
        browser->close();
    for (const auto& browser : browsers)
        browser->destroyPage();
    // Pop-up catchers that never navigated.
    qDeleteAll(findChildren<QWebEnginePage*>(QString(), Qt::FindDirectChildrenOnly));
}

// Identifiers count up from the last one given out. attach needs weak_from_this, which is empty
// inside the constructor, so it runs only after make_shared. The browser is listed before the
// client hears of it, so browserForPage already finds it.
std::shared_ptr<WebEngineBrowser> WebEngine::createBrowser(QWidget* host, bool popup)
{
    auto browser = std::make_shared<WebEngineBrowser>(this, ++m_lastIdentifier, host, popup);
    browser->attach();
    m_browsers.append(browser);
    m_client->onAfterCreated(browser);
    return browser;
}

// Linear search over the open browsers. Returns null for a page no browser owns, such as a pop-up
// catcher.
std::shared_ptr<WebEngineBrowser> WebEngine::browserForPage(const QWebEnginePage* page) const
{
    for (const auto& browser : m_browsers) {
        if (browser->page() == page)
            return browser;
    }
    return {};
}

// An unknown pointer is ignored, so a second call for the same browser does nothing.
void WebEngine::browserClosed(WebEngineBrowser* closed)
{
    for (int i = 0; i < m_browsers.size(); ++i) {
        if (m_browsers[i].get() == closed) {
            // keep holds a reference, so the browser outlives its removal from the list during
            // onBeforeClose.
            const auto keep = m_browsers.takeAt(i);
            m_client->onBeforeClose(keep);
            return;
        }
    }
}

// The hooks choose the full path. An empty path cancels the download.
void WebEngine::startDownload(QWebEngineDownloadItem* item)
{
    const QString path = m_hooks->downloadPath(item->suggestedFileName());
    if (path.isEmpty()) {
        item->cancel();
        return;
    }
    const QFileInfo target(path);
    // The path is split into a directory, created if needed, and a file name for the item.
    QDir().mkpath(target.absolutePath());
    item->setDownloadDirectory(target.absolutePath());
    item->setDownloadFileName(target.fileName());
    // Held weakly so the download does not keep its browser alive. owner.lock() yields null once
    // the browser is gone or when no browser owns the page.
    const std::weak_ptr<WebEngineBrowser> owner = browserForPage(item->page());
    const QString fullPath = QDir(item->downloadDirectory()).filePath(item->downloadFileName());
    connect(
        item, &QWebEngineDownloadItem::downloadProgress, this, [this, owner, fullPath](qint64 received, qint64 total) {
            m_client->onDownloadUpdated(owner.lock(), total, received, fullPath, false);
        });
    // finished also fires for cancelled or interrupted downloads. The client gets a final update
    // only on completion, but the hooks always learn the outcome.
    connect(item, &QWebEngineDownloadItem::finished, this, [this, item, owner, fullPath] {
        const bool completed = item->state() == QWebEngineDownloadItem::DownloadCompleted;
        if (completed)
            m_client->onDownloadUpdated(owner.lock(), item->totalBytes(), item->receivedBytes(), fullPath, true);
        m_hooks->downloadFinished(fullPath, completed);
    });
    // Accepted last, once both handlers are connected.
    item->accept();
}

} // namespace engine::webengine
