#pragma once

#include <QMap>
#include <QString>
#include <QVector>

namespace engine {

// The type of a script value as a page function sees it. Arrays and functions
// count as objects, as they do in the page's script engine.
enum class JsType { Undefined, Null, Boolean, Number, String, Object, Array, Function };

// What a page passed to "ClientRequest", described by shape: the backends
// describe the script call, the checks below decide what the page is told.
struct QueryArgument {
    int argumentCount = 1;
    JsType type = JsType::Object;
    QMap<QString, JsType> members; // the members the object has, with their types
    QString request;
    bool persistent = false;

    // A well-formed call: {request: text}, plus the two answer functions when asked.
    static QueryArgument forRequest(const QString& request, bool withFunctions = true);
};

// What a page passed to "cefQueryCancel".
struct CancelArgument {
    int argumentCount = 1;
    JsType type = JsType::Number;
    double number = 0;
};

// Exception texts thrown in the page by the router's functions.
namespace texts {
inline QString expectingObject()
{
    return QStringLiteral("Invalid arguments; expecting a single object");
}
inline QString expectingInteger()
{
    return QStringLiteral("Invalid arguments; expecting a single integer");
}
QString requiredMember(const QString& member, const QString& type);
QString memberType(const QString& member, const QString& type);
inline QString canceled()
{
    return QStringLiteral("The query has been canceled");
}
} // namespace texts

constexpr int kCanceledErrorCode = -1;

// The exception text for a "ClientRequest" call, or empty when it is accepted.
QString checkQueryArgument(const QueryArgument& argument);
// The exception text for a "cefQueryCancel" call, or empty when it is accepted.
QString checkCancelArgument(const CancelArgument& argument);
// True only for the call setMessageCallback(string, function).
bool isRegistrationCall(const QVector<JsType>& argumentTypes);

} // namespace engine
