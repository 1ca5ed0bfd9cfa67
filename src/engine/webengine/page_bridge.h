#pragma once

#include <QObject>
#include <QString>

namespace engine::webengine {

// The one object a page's web channel publishes ("tessavineBridge"). Every
// document of the page tags its messages with a token of its own, so the host
// can tell documents apart and answer the right one.
class PageBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Page to host: one JSON message ("query", "cancel" or "register").
    Q_INVOKABLE void post(const QString& token, const QString& json) { emit pageMessage(token, json); }

signals:
    // Host to page: a JSON message ("result" or "event") for the document with token.
    void hostMessage(const QString& token, const QString& json);
    void pageMessage(const QString& token, const QString& json);
};

} // namespace engine::webengine
