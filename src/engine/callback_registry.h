#pragma once

#include "engine/process_message.h"

#include <QJsonArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace engine {

// A page's event callback: called with the event name and the converted
// arguments; a boolean result is reported as "handled", nothing else counts.
using PageCallback = std::function<std::optional<bool>(const QString& name, const QJsonArray& arguments)>;

// Which document registered which event callback in which browser. The first
// registration of a name in a browser wins until its document is released.
class CallbackRegistry {
public:
    // The eleven event names a page can receive, compared case-sensitively.
    static const QStringList& eventNames();
    static bool isEventName(const QString& name);

    // Registers callback under (name, browserId) for the document context;
    // false (nothing changes) when the key is taken.
    bool add(const QString& name, int browserId, quint64 context, PageCallback callback);
    // Calls the callback registered for the message in that browser; returns whether it reported handled.
    bool deliver(const ProcessMessage& message, int browserId) const;
    // Drops every registration made by the document, in every browser.
    void releaseContext(quint64 context);

    bool contains(const QString& name, int browserId) const;
    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    struct Entry {
        quint64 context = 0;
        PageCallback callback;
    };
    QMap<QPair<QString, int>, Entry> m_entries;
};

} // namespace engine
