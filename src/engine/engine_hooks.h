#pragma once

#include "engine/browser.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace engine {

// A resource the host answers with itself.
struct HostResource {
    QByteArray mimeType;
    QByteArray body;
};

// The host's decisions on what the engine reports: which documents may
// command the host, where downloads go, what happens to pop-ups, crashed
// renderers, load errors and requests of the host's own scheme. The client
// handler implements it.
class EngineHooks {
public:
    virtual ~EngineHooks() = default;
    // Whether a document at url may send queries and receive host events.
    virtual bool mayCommandHost(const QUrl& url) const = 0;
    // The full path a download with this suggested name is written to; empty refuses it.
    virtual QString downloadPath(const QString& suggestedName) = 0;
    // A download ended (completed or not) at path.
    virtual void downloadFinished(const QString& path, bool completed) = 0;
    // A page asked for a new window; the engine has already cancelled it.
    virtual void popupRequested(const QUrl& url) = 0;
    // A link to a scheme the engine does not load; true when the host opened it.
    virtual bool externalProtocolRequested(const QUrl& url) = 0;
    // The main frame of browser failed to load url.
    virtual void loadFailed(const BrowserPtr& browser, const QUrl& url) = 0;
    // The renderer of browser went away.
    virtual void renderProcessTerminated(const BrowserPtr& browser) = 0;
    // Whether a page may keep bytes of persistent storage.
    virtual bool grantStorageQuota(qint64 bytes) = 0;
    // A query from a document that may not command the host was refused.
    virtual void queryRefused(const QUrl& url) = 0;
    // The answer to a request of the host's own scheme; nullopt fails the request.
    virtual std::optional<HostResource> schemeRequest(const QUrl& url) = 0;
};

} // namespace engine
