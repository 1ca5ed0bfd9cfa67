#pragma once

#include "engine/message_router.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// A command family's way to answer: success(true, text) or failure(false, text)
// with code 0. Never called for a request that gets no reply.
using ReplyFn = std::function<void(bool success, const QString& text)>;

// The answer to one page request: success(text) or failure(0, text), at most
// once. Dropping every copy without answering leaves the page's request pending.
class Reply {
public:
    Reply() = default;
    explicit Reply(engine::QueryCallbackPtr callback)
        : m_callback(std::move(callback))
    {
    }
    // An answer that goes elsewhere than to a page (the host's socket); the sink is called at most once.
    static Reply toSink(ReplyFn sink);

    void success(const QString& text) const;
    void failure(const QString& text) const;
    // The same answer as a ReplyFn for a command family; it holds the request until called or dropped.
    ReplyFn toReplyFn() const;

private:
    engine::QueryCallbackPtr m_callback;
    ReplyFn m_sink;
};

// A request member as commands read it: the member's value as text (a number
// 5 reads "5", true reads "true"); an absent member reads as "".
QString commandArgument(const QJsonObject& request, const QString& name);
// The same reading of a member's value already looked up.
QString commandArgumentText(const QJsonValue& value);
// A member read as a base-10 number; 0 when it is not one.
int commandNumber(const QJsonObject& request, const QString& name);
// A member that holds a list: a JSON array, or a text holding one (as a page may send it);
// nothing for anything else, an absent member included.
std::optional<QJsonArray> commandArray(const QJsonObject& request, const QString& name);

// The page command table: command names in matching order, each with the
// handler that runs it. Every name exists from the start; a name without a
// handler does nothing and gives no reply. Families plug in by setting the
// handlers of their names.
class CommandDispatcher {
public:
    using Handler = std::function<void(const QJsonObject& request, const Reply& reply)>;

    CommandDispatcher();

    // The command names in matching order: the 47 of the original table, then our own.
    static const QStringList& commandNames();

    // Sets the handler of a command of the table; false for a name not in it.
    bool setHandler(const QString& name, Handler handler);
    bool hasHandler(const QString& name) const;

    // Routes a command to a family's method of the shape
    // void name(const QJsonObject& request, ReplyFn reply); nothing runs once the family is gone.
    template <class Family>
    bool route(const QString& name, Family* family, void (Family::*method)(const QJsonObject&, ReplyFn))
    {
        QPointer<Family> guard(family);
        return setHandler(name, [guard, method](const QJsonObject& request, const Reply& reply) {
            if (guard)
                (guard.data()->*method)(request, reply.toReplyFn());
        });
    }

    // Runs the first command whose name equals funcName exactly; false when none does.
    bool dispatch(const QString& funcName, const QJsonObject& request, const Reply& reply) const;

private:
    struct Entry {
        QString name;
        Handler handler;
    };
    QVector<Entry> m_entries;
    // Name to position in m_entries; the names are distinct, so the one lookup finds what the first equal name would.
    QHash<QString, int> m_positions;
};
