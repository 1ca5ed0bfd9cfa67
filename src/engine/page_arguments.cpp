/*
 * Decides what a page is told when it calls the router's page functions. It checks the shape a
 * backend describes for a query or cancel call and returns the exception text, or empty when the
 * call is accepted. forRequest builds the shape of a well-formed query, and isRegistrationCall
 * recognises the setMessageCallback call by its argument types alone.
 */
#include "engine/page_arguments.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

// Arrays and functions pass as the single object argument, as the page's script engine treats both
// as objects.
bool isObject(JsType type)
{
    return type == JsType::Object || type == JsType::Array || type == JsType::Function;
}

} // namespace

QueryArgument QueryArgument::forRequest(const QString& request, bool withFunctions)
{
    QueryArgument argument;
    argument.request = request;
    argument.members.insert(QStringLiteral("request"), JsType::String);
    // With withFunctions false only request is described; checkQueryArgument still accepts that,
    // because the answer functions are optional members. No persistent member is ever added, and
    // argument.persistent stays false.
    if (withFunctions) {
        argument.members.insert(QStringLiteral("onSuccess"), JsType::Function);
        argument.members.insert(QStringLiteral("onFailure"), JsType::Function);
    }
    return argument;
}

QString texts::requiredMember(const QString& member, const QString& type)
{
    return QStringLiteral("Invalid arguments; object member '") + member
        + QStringLiteral("' is required and must have type ") + type;
}

QString texts::memberType(const QString& member, const QString& type)
{
    return QStringLiteral("Invalid arguments; object member '") + member + QStringLiteral("' must have type ") + type;
}

QString checkQueryArgument(const QueryArgument& argument)
{
    // Any count but exactly one, such as no arguments or two objects, fails before any member is
    // looked at.
    if (argument.argumentCount != 1 || !isObject(argument.type))
        return texts::expectingObject();
    // One pass over the few members instead of a map lookup per name; the checks below keep their order.
    const QLatin1String request("request"), onSuccess("onSuccess"), onFailure("onFailure"), persistent("persistent");
    // Undefined stands for an absent request member, so a missing request and one of the wrong
    // type get the same required-member text.
    JsType requestType = JsType::Undefined;
    // A null pointer marks an optional member the object lacks; a member that is present must have
    // exactly the named type.
    const JsType* onSuccessType = nullptr;
    const JsType* onFailureType = nullptr;
    const JsType* persistentType = nullptr;
    for (auto it = argument.members.cbegin(); it != argument.members.cend(); ++it) {
        const QString& name = it.key();
        if (name == request)
            requestType = *it;
        else if (name == onSuccess)
            onSuccessType = &*it;
        else if (name == onFailure)
            onFailureType = &*it;
        else if (name == persistent)
            persistentType = &*it;
    }
    // The checks run in this order and only the first failure is reported: for example, {request:
    // 1, onSuccess: 2} names request, not onSuccess.
    if (requestType != JsType::String)
        return texts::requiredMember(request, QStringLiteral("string"));
    if (onSuccessType && *onSuccessType != JsType::Function)
        return texts::memberType(onSuccess, QStringLiteral("function"));
    if (onFailureType && *onFailureType != JsType::Function)
        return texts::memberType(onFailure, QStringLiteral("function"));
    if (persistentType && *persistentType != JsType::Boolean)
        return texts::memberType(persistent, QStringLiteral("boolean"));
    return {};
}

QString checkCancelArgument(const CancelArgument& argument)
{
    const double n = argument.number;
    // The id must be a finite whole number within int range: 3 and -1 pass, while 3.5, NaN,
    // Infinity and 2147483648 are refused.
    const bool isInt = argument.type == JsType::Number && std::isfinite(n) && std::trunc(n) == n
        && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
    if (argument.argumentCount != 1 || !isInt)
        return texts::expectingInteger();
    return {};
}

bool isRegistrationCall(const QVector<JsType>& argumentTypes)
{
    // Exactly two arguments, in this order; a third argument or swapped types return false.
    return argumentTypes.size() == 2 && argumentTypes[0] == JsType::String && argumentTypes[1] == JsType::Function;
}

} // namespace engine
