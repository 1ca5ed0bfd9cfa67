#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <vector>

namespace engine::webengine {

// The one object a page's web channel publishes ("tessavineBridge"). Every
// document of the page tags its messages with a token of its own, so the host
// can tell documents apart and answer the right one.
class PageBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Page to host: one message ("hello", "query", "cancel" or "register"). What the host sends the same
    // document while it handles the message (an answer given at once) comes back as the call's value, the
    // messages in order: such an answer crosses the channel in the call's own reply instead of in a
    // message of its own. Messages travel as the channel's own JSON, never as text inside it.
    Q_INVOKABLE QJsonArray post(const QString& token, const QJsonObject& message);

    // Host to page: a message ("result" or "event") for the document with token.
    void send(const QString& token, const QJsonObject& message);

signals:
    void hostMessage(const QString& token, const QJsonObject& message);
    void pageMessage(const QString& token, const QJsonObject& message);

private:
    struct Held {
        QString token;
        QJsonArray messages;
    };
    // One for each page message being handled; the innermost last.
    std::vector<Held*> m_held;
};

} // namespace engine::webengine
