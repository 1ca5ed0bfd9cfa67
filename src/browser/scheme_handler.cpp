#include "browser/scheme_handler.h"

#include "browser/resource_loader.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace browser {

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QString url = job->requestUrl().toString();
    if (!url.contains(QLatin1String(".png")) && !url.contains(QLatin1String(".gif"))) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QByteArray mime = ResourceLoader::keyFor(url).contains(QLatin1String(".jpg"))
        ? QByteArrayLiteral("image/png")
        : QByteArrayLiteral("application/octet-stream");
    auto* body = new QBuffer(job);
    body->open(QIODevice::ReadOnly);
    job->reply(mime, body);
}

} // namespace browser
