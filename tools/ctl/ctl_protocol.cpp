/*
 * Holds the wire format shared with the running host: where its local socket lives, how a request
 * object becomes one line of compact JSON, and how each line the host writes is sorted into a
 * reply to a numbered request, an event, or other text.
 */
#include "ctl_protocol.h"

#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>

namespace ctl {

QString hostSocketPath()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt's runtime location can be empty on some systems; the temporary folder keeps a path
    // available there.
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/tessavine/host");
}

QByteArray requestLine(const QJsonObject& request)
{
    // Compact JSON contains no newline, so the added "\n" is the only one and marks where the
    // request ends.
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

HostLine readHostLine(const QByteArray& line)
{
    HostLine read;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // Unparsable lines and JSON that is not an object come back as the default, Kind::Other.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return read;
    const QJsonObject object = document.object();
    const QJsonValue request = object.value(QLatin1String("request"));
    const QString reply = object.value(QLatin1String("reply")).toString();
    // Both a numeric request and exactly "success" or "failure" are needed; a line lacking either
    // is tried as an event next.
    if (request.isDouble() && (reply == QLatin1String("success") || reply == QLatin1String("failure"))) {
        read.kind = HostLine::Kind::Reply;
        // The number is read as a double and converted; the caller matches it against its own
        // request count.
        read.request = request.toInt();
        read.success = reply == QLatin1String("success");
        read.text = object.value(QLatin1String("text")).toString();
        return read;
    }
    const QJsonValue event = object.value(QLatin1String("event"));
    if (event.isString()) {
        read.kind = HostLine::Kind::Event;
        read.event = event.toString();
        read.args = object.value(QLatin1String("args")).toArray();
    }
    return read;
}

} // namespace ctl
