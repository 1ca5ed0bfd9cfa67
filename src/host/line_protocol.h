#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <optional>

// The line protocol the console and the host's socket speak: a request per line
// in, an answer or an event per line out, each one compact JSON object.
namespace host::lines {

// {"request":N,"reply":"success"|"failure","code":C,"text":T}
QByteArray replyLine(int number, bool success, int code, const QString& text);
// {"request":N,"reply":"none"}: a request the host let go without an answer.
QByteArray unansweredLine(int number);
// {"event":NAME[,"page":URL],"args":[...]}; the page only for a page other than the main one.
QByteArray eventLine(const QString& name, const QJsonArray& args, const QString& page = QString());

// A host event's arguments as JSON: bytes become {"bytes":BASE64}, everything else its JSON value.
QJsonArray eventArguments(const QVariantList& args);
// The way back: {"bytes":BASE64} becomes bytes again.
QVariantList eventArgumentValues(const QJsonArray& args);

// A request line: a JSON object with a "FuncName"; nothing for anything else.
struct Request {
    QString funcName;
    QJsonObject object;
};
std::optional<Request> parseRequest(const QByteArray& line);

// A note {"Note":TEXT} (no "FuncName"): something a client tells the host without asking.
QByteArray noteLine(const QString& text);
std::optional<QString> parseNote(const QByteArray& line);

} // namespace host::lines
