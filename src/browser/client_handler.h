#pragma once

#include "engine/browser_client.h"
#include "engine/engine_hooks.h"
#include "engine/log.h"

#include <QString>

class UrlOpener;

namespace browser {

// The host's answers to the engine: which documents may command the host,
// where downloads land, and what happens to pop-ups, crashes and load errors.
class ClientHandler : public engine::EngineHooks {
public:
    // appFolder ends with "/"; log and opener are not owned and may be null.
    ClientHandler(engine::BrowserClient* client, const QString& appFolder, engine::Log* log, UrlOpener* opener);

    bool mayCommandHost(const QUrl& url) const override;
    QString downloadPath(const QString& suggestedName) override;
    void downloadFinished(const QString& path, bool completed) override;
    void popupRequested(const QUrl& url) override;
    bool externalProtocolRequested(const QUrl& url) override;
    void loadFailed(const engine::BrowserPtr& browser, const QUrl& url) override;
    void renderProcessTerminated(const engine::BrowserPtr& browser) override;
    bool grantStorageQuota(qint64 bytes) override;
    void queryRefused(const QUrl& url) override;
    // Image names of the scheme are answered with an empty image (the scheme carries no files of its own);
    // anything else fails.
    std::optional<engine::HostResource> schemeRequest(const QUrl& url) override;

    QString lastDownloadFile() const { return m_lastDownloadFile; }
    QString downloadFolder() const { return m_appFolder + QStringLiteral("update"); }

    // The last path component of a suggested download name; never "", "." or "..".
    static QString plainFileName(const QString& suggestedName);
    // Whether a renderer crash on currentUrl reloads startupUrl.
    static bool reloadsAfterCrash(const QString& startupUrl, const QString& currentUrl);
    static constexpr qint64 kStorageQuota = 20 * 1024 * 1024;

private:
    void log(const char* file, int line, const QString& text);

    engine::BrowserClient* m_client;
    QString m_appFolder;
    engine::Log* m_log;
    UrlOpener* m_opener;
    QString m_lastDownloadFile;
};

} // namespace browser
