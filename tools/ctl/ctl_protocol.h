#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace ctl {

// One line the host wrote: the answer to a request, an event, or something else.
struct HostLine {
    enum class Kind { Reply, Event, Other };

    Kind kind = Kind::Other;
    int request = 0; // Reply: which request of this connection, from 1
    bool success = false; // Reply
    QString text; // Reply
    QString event; // Event: its name
    QJsonArray args; // Event
};

// Where the running host listens: "host" in the instance channel's folder (tessavine in XDG_RUNTIME_DIR, else in
// Qt's runtime location, else in the temporary folder).
QString hostSocketPath();

// The request line for a request object: compact JSON and "\n".
QByteArray requestLine(const QJsonObject& request);

// Reads one line of the host (without its "\n"). A line that is not a JSON object with "request" and "reply", or
// "event", is Other.
HostLine readHostLine(const QByteArray& line);

} // namespace ctl
