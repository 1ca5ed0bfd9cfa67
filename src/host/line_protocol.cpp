/*
 * Builds reply, event and note lines by joining fixed pieces, passing every text through
 * QJsonDocument so its quoting and escapes follow JSON. It parses request and note lines with
 * QJsonDocument. Byte-array event arguments travel as {"bytes":BASE64} objects, and
 * eventArgumentValues turns such objects back into bytes.
 */
#include "host/line_protocol.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace host::lines {

namespace {

QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// A JSON string literal for text, quotes included.
QByteArray jsonString(const QString& text)
{
    // The text is wrapped in a one-element array, compacted and stripped of the brackets. Example:
    // a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray array = compact(QJsonArray { text });
    return array.mid(1, array.size() - 2);
}

const QString kBytes = QStringLiteral("bytes");

} // namespace

QByteArray replyLine(int number, bool success, int code, const QString& text)
{
    // The members come in a fixed order. Example: replyLine(3, false, 0, "x") gives
    // {"request":3,"reply":"failure","code":0,"text":"x"}.
    return QByteArrayLiteral("{\"request\":") + QByteArray::number(number) + QByteArrayLiteral(",\"reply\":")
        + (success ? QByteArrayLiteral("\"success\"") : QByteArrayLiteral("\"failure\""))
        + QByteArrayLiteral(",\"code\":") + QByteArray::number(code) + QByteArrayLiteral(",\"text\":")
        + jsonString(text) + '}';
}

QByteArray unansweredLine(int number)
{
    return QByteArrayLiteral("{\"request\":") + QByteArray::number(number) + QByteArrayLiteral(",\"reply\":\"none\"}");
}

QByteArray eventLine(const QString& name, const QJsonArray& args, const QString& page)
{
    QByteArray line = QByteArrayLiteral("{\"event\":") + jsonString(name);
    // An empty page leaves the "page" member out altogether.
    if (!page.isEmpty())
        line += QByteArrayLiteral(",\"page\":") + jsonString(page);
    return line + QByteArrayLiteral(",\"args\":") + compact(args) + '}';
}

QJsonArray eventArguments(const QVariantList& args)
{
    QJsonArray array;
    for (const QVariant& value : args) {
        // Byte arrays are written as a one-member object holding their base64 text. Other values
        // take QJsonValue::fromVariant's conversion.
        if (value.userType() == QMetaType::QByteArray)
            array.append(QJsonObject { { kBytes, QString::fromLatin1(value.toByteArray().toBase64()) } });
        else
            array.append(QJsonValue::fromVariant(value));
    }
    return array;
}

QVariantList eventArgumentValues(const QJsonArray& args)
{
    QVariantList values;
    values.reserve(args.size());
    for (const QJsonValue& value : args) {
        const QJsonObject object = value.toObject();
        // Any object with exactly one string member "bytes" becomes bytes, including one that
        // began as an ordinary map of that shape.
        if (value.isObject() && object.size() == 1 && object.value(kBytes).isString())
            values.append(QByteArray::fromBase64(object.value(kBytes).toString().toLatin1()));
        else
            values.append(value.toVariant());
    }
    return values;
}

std::optional<Request> parseRequest(const QByteArray& line)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue name = document.object().value(QLatin1String("FuncName"));
    // FuncName must be a non-empty string. The whole object is kept so the handler can read its
    // other members.
    if (!name.isString() || name.toString().isEmpty())
        return std::nullopt;
    return Request { name.toString(), document.object() };
}

QByteArray noteLine(const QString& text)
{
    return QByteArrayLiteral("{\"Note\":") + jsonString(text) + '}';
}

std::optional<QString> parseNote(const QByteArray& line)
{
    // A cheap prefix test keeps ordinary requests from being parsed twice. A note must begin
    // exactly with {"Note"; leading spaces or another member first make the line go to
    // parseRequest instead.
    if (!line.startsWith("{\"Note\""))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QJsonValue note = object.value(QLatin1String("Note"));
    // Exactly one member is allowed, so {"Note":"x","FuncName":"y"} is not a note.
    if (object.size() != 1 || !note.isString())
        return std::nullopt;
    return note.toString();
}

} // namespace host::lines
