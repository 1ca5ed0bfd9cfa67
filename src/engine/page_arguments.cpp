#include "engine/page_arguments.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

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
    if (argument.argumentCount != 1 || !isObject(argument.type))
        return texts::expectingObject();
    const QString request = QStringLiteral("request");
    if (argument.members.value(request, JsType::Undefined) != JsType::String)
        return texts::requiredMember(request, QStringLiteral("string"));
    for (const QString& name : { QStringLiteral("onSuccess"), QStringLiteral("onFailure") }) {
        const auto it = argument.members.constFind(name);
        if (it != argument.members.constEnd() && *it != JsType::Function)
            return texts::memberType(name, QStringLiteral("function"));
    }
    const QString persistent = QStringLiteral("persistent");
    const auto it = argument.members.constFind(persistent);
    if (it != argument.members.constEnd() && *it != JsType::Boolean)
        return texts::memberType(persistent, QStringLiteral("boolean"));
    return {};
}

QString checkCancelArgument(const CancelArgument& argument)
{
    const double n = argument.number;
    const bool isInt = argument.type == JsType::Number && std::isfinite(n) && std::trunc(n) == n
        && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
    if (argument.argumentCount != 1 || !isInt)
        return texts::expectingInteger();
    return {};
}

bool isRegistrationCall(const QVector<JsType>& argumentTypes)
{
    return argumentTypes.size() == 2 && argumentTypes[0] == JsType::String && argumentTypes[1] == JsType::Function;
}

} // namespace engine
