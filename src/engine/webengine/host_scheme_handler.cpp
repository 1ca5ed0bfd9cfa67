/*
 * Answers requests of the host's own schemes from the engine hooks. A resource that is found is
 * sent with its MIME type; anything else fails as not found.
 */
#include "engine/webengine/host_scheme_handler.h"

#include "engine/engine_hooks.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace engine::webengine {

HostSchemeHandler::HostSchemeHandler(EngineHooks* hooks, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_hooks(hooks)
{
}

void HostSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const std::optional<HostResource> resource = m_hooks ? m_hooks->schemeRequest(job->requestUrl()) : std::nullopt;
    if (!resource) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer is a child of the job, so it is freed along with the job.
    auto* body = new QBuffer(job);
    body->setData(resource->body);
    body->open(QIODevice::ReadOnly);
    job->reply(resource->mimeType, body);
}

} // namespace engine::webengine
