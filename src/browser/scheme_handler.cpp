#include "browser/scheme_handler.h"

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
    // Always an image type: an unknown type would turn the answer into a download.
    const QByteArray mime = QByteArrayLiteral("image/png");
    auto* body = new QBuffer(job);
    body->open(QIODevice::ReadOnly);
    job->reply(mime, body);
}

} // namespace browser
