#include "engine/webengine/page_bridge.h"

#include <QPointer>

namespace engine::webengine {

QJsonArray PageBridge::post(const QString& token, const QJsonObject& message)
{
    Held held { token, {} };
    m_held.push_back(&held);
    const QPointer<PageBridge> self(this);
    emit pageMessage(token, message);
    if (!self) // the page went while it handled the message; so did its document
        return {};
    m_held.pop_back();
    return held.messages;
}

void PageBridge::send(const QString& token, const QJsonObject& message)
{
    if (!m_held.empty() && m_held.back()->token == token) {
        m_held.back()->messages.append(message);
        return;
    }
    emit hostMessage(token, message);
}

} // namespace engine::webengine
