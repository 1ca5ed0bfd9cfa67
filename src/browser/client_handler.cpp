/*
 * Answers the engine's questions for the host. A URL may command the host when it uses the custom
 * scheme, the page host over http on port 80, or a file inside the app folder. Downloads go to the
 * app folder's "update" subfolder under a reduced name. Pop-ups and "spotify:" links are passed to
 * the UrlOpener, load failures and refused queries are logged, a renderer crash may reload the
 * startup URL, and storage requests are capped at kStorageQuota.
 */
#include "browser/client_handler.h"

#include "browser/resource_loader.h"
#include "platform/url_opener.h"

#include <QDir>
#include <QFileInfo>

namespace browser {

ClientHandler::ClientHandler(
    engine::BrowserClient* client, const QString& appFolder, engine::Log* log, UrlOpener* opener)
    : m_client(client)
    , m_appFolder(appFolder)
    , m_log(log)
    , m_opener(opener)
{
    // downloadFolder appends "update" directly, so the folder needs its trailing slash.
    if (!m_appFolder.endsWith(QLatin1Char('/')))
        m_appFolder += QLatin1Char('/');
}

void ClientHandler::log(const char* file, int line, const QString& text)
{
    if (m_log)
        m_log->info(file, line, text);
}

bool ClientHandler::mayCommandHost(const QUrl& url) const
{
    if (url.scheme() == QLatin1String("tessavine"))
        return true;
    if (url.scheme() == QLatin1String("http"))
        return url.host() == pageHost() && (url.port() == -1 || url.port() == 80);
    if (url.isLocalFile()) {
        // canonicalFilePath resolves ".." and symbolic links and is empty for a path that does not
        // exist, so a missing file is refused. The added '/' keeps a sibling such as "/app2/x"
        // from passing as inside "/app".
        const QString folder = QFileInfo(m_appFolder).canonicalFilePath();
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
    }
    return false;
}

QString ClientHandler::plainFileName(const QString& suggestedName)
{
    // Both separators count: a name made on another system may use either.
    QString name = suggestedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Example: " dir\\sub/file.txt " becomes "file.txt", and "a/.." becomes ".." and so falls to
    // "download".
    name = name.section(QLatin1Char('/'), -1).trimmed();
    name.remove(QChar(0));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
}

QString ClientHandler::downloadPath(const QString& suggestedName)
{
    // The name carries no separator, so the path stays directly inside the download folder.
    const QString path = QDir(downloadFolder()).absoluteFilePath(plainFileName(suggestedName));
    qDebug("%s", qUtf8Printable(path));
    return path;
}

void ClientHandler::downloadFinished(const QString& path, bool completed)
{
    qDebug("download %s: %s", completed ? "complete" : "ended", qUtf8Printable(path));
    // An interrupted download leaves the previously recorded file in place.
    if (completed)
        m_lastDownloadFile = path;
}

void ClientHandler::popupRequested(const QUrl& url)
{
    if (m_opener && url.isValid() && !url.isEmpty())
        m_opener->openUrl(url);
}

bool ClientHandler::externalProtocolRequested(const QUrl& url)
{
    // The prefix check is case-sensitive; without an opener the request is declined.
    if (url.toString().startsWith(QLatin1String("spotify:")) && m_opener)
        return m_opener->openUrl(url);
    return false;
}

void ClientHandler::loadFailed(const engine::BrowserPtr& browser, const QUrl& url)
{
    // Failed loads of the "spotify" scheme are not logged.
    if (url.scheme() == QLatin1String("spotify"))
        return;
    log(__FILE__, __LINE__, QStringLiteral("Application Error: page load failed: ") + url.toString());
    if (!browser)
        return;
    // Not among the names pages can receive; kept so a future page bridge can opt in.
    engine::ProcessMessage message(QStringLiteral("onBrowserMsg"));
    message.setArgument(0, QStringLiteral("pageError"));
    browser->sendProcessMessage(message);
}

bool ClientHandler::reloadsAfterCrash(const QString& startupUrl, const QString& currentUrl)
{
    const QString current = currentUrl.toLower();
    return startupUrl != QLatin1String("chrome://crash") && !current.isEmpty() && !current.startsWith(startupUrl);
}

void ClientHandler::renderProcessTerminated(const engine::BrowserPtr& browser)
{
    if (!browser || !browser->mainFrame())
        return;
    const QString startupUrl = m_client->startupUrl();
    if (!startupUrl.isEmpty() && reloadsAfterCrash(startupUrl, browser->mainFrame()->url()))
        browser->mainFrame()->loadUrl(startupUrl);
}

bool ClientHandler::grantStorageQuota(qint64 bytes)
{
    // 20 × 1024 × 1024 = 20 971 520 bytes; a request of exactly that size is granted.
    return bytes <= kStorageQuota;
}

void ClientHandler::queryRefused(const QUrl& url)
{
    log(__FILE__, __LINE__, QStringLiteral("Application Error: query refused from ") + url.toString());
}

std::optional<engine::HostResource> ClientHandler::schemeRequest(const QUrl& url)
{
    const QString text = url.toString();
    // The extension may appear anywhere in the URL text, including its query, and the answer body
    // is always empty.
    if (!text.contains(QLatin1String(".png")) && !text.contains(QLatin1String(".gif")))
        return std::nullopt;
    // Always an image type: an unknown type would turn the answer into a download.
    return engine::HostResource { QByteArrayLiteral("image/png"), QByteArray() };
}

} // namespace browser
