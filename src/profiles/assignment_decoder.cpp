#include "profiles/assignment_decoder.h"

#include "devices/device_text.h"
#include "profiles/function_map.h"

#include <QStringList>
#include <QVector>

#include <algorithm>
#include <functional>

namespace assignment {
namespace {

constexpr int kHeaderSize = 11;

QByteArray bytesOf(const QString& list)
{
    if (list.isEmpty())
        return {};
    return devicetext::byteList(list, list.count(QLatin1Char(',')) + 1).value_or(QByteArray());
}

QString hexItems(const QByteArray& bytes)
{
    QStringList items;
    for (const char byte : bytes)
        items.append(QStringLiteral("0x") + QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper());
    return items.join(QLatin1Char(','));
}

// Names of the map's keys (two-digit codes) for one code byte, in document order.
QStringList keyNames(quint8 code, const FunctionMap& map)
{
    QStringList names;
    for (const QString& task : map.tasksWithCode(QByteArray(1, char(code)))) {
        if (!map.taskCode(task).startsWith(QLatin1String("0x")))
            names.append(task);
    }
    return names;
}

// The key combination of a hotkey code (0x02 and three items): each non-zero item named by a key
// of the map, the first naming that round-trips.
std::optional<QString> hotkey(const QByteArray& code, const FunctionMap& map, const std::function<bool(const QString&)>& fits)
{
    // Modifiers and keys share codes (Alt and A are both 04): a combination names its modifiers first
    // and its key last, so a name of the right kind is tried first for each place.
    static const QStringList modifiers { QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Alt"),
        QStringLiteral("Win") };
    int last = code.size() - 1;
    while (last > 0 && code.at(last) == 0)
        --last;
    QVector<QStringList> choices;
    for (int i = 1; i <= last; ++i) {
        if (code.at(i) == 0)
            continue;
        QStringList names = keyNames(quint8(code.at(i)), map);
        if (names.isEmpty())
            return std::nullopt;
        std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
            const bool aFirst = modifiers.contains(a) == (i < last);
            const bool bFirst = modifiers.contains(b) == (i < last);
            return aFirst && !bFirst;
        });
        choices.append(names);
    }
    if (choices.isEmpty())
        return std::nullopt;
    // Few keys share a code; the combinations stay small.
    QStringList tasks { QString() };
    for (const QStringList& names : choices) {
        QStringList next;
        for (const QString& prefix : tasks)
            for (const QString& name : names)
                next.append(prefix.isEmpty() ? name : prefix + QLatin1Char('+') + name);
        tasks = next;
        if (tasks.size() > 64)
            return std::nullopt;
    }
    for (const QString& task : tasks) {
        if (fits(task))
            return task;
    }
    return std::nullopt;
}

std::optional<QString> dpiTask(const QByteArray& code)
{
    if (code.size() != 8 || code.mid(5) != QByteArray(3, '\0'))
        return std::nullopt;
    const int x = (quint8(code.at(1)) + 256 * quint8(code.at(2))) * 50;
    const int y = (quint8(code.at(3)) + 256 * quint8(code.at(4))) * 50;
    return QStringLiteral("%1|%2|%3").arg(quint8(code.at(0))).arg(x).arg(y);
}

} // namespace

QByteArray recordBytes(const Request& request, const FunctionMap& map)
{
    const Record record = buildRecord(request, map);
    return record.action == Action::Refuse ? QByteArray() : bytesOf(record.bytes);
}

std::optional<Request> decodeRecord(
    const QByteArray& record, const QString& mode, const QString& taskIndex, const FunctionMap& map)
{
    if (record.isEmpty())
        return std::nullopt;
    Request request { QString(), taskIndex, mode, QString(), QString(), QStringLiteral("1"), QStringLiteral("0"),
        QStringLiteral("1"), QString() };
    if (record == bytesOf(clearRecord())) {
        request.taskType = QStringLiteral("DISABLED");
        return request;
    }
    if (record.size() <= kHeaderSize || record.at(0) != 1)
        return std::nullopt;
    const QByteArray code = record.mid(kHeaderSize);
    if (quint8(record.at(5)) == 1)
        request.pointTo = QStringLiteral("左键");
    // The play type (its digits) and count (in hex) travel in the header, except for device functions,
    // whose header holds zeros whatever was asked: for those the page's own default reads best.
    QVector<std::pair<QString, QString>> plays;
    if (record.at(1) == 0 && record.at(2) == 0)
        plays.append({ QStringLiteral("1"), QStringLiteral("1") });
    plays.append({ QString::number(quint8(record.at(1)), 16), QString::number(quint8(record.at(2))) });
    // True, with the request's members set, when the type and task write exactly the record.
    const auto fits = [&](const QString& type, const QString& task) {
        Request candidate = request;
        candidate.taskType = type;
        candidate.task = task;
        for (const auto& play : plays) {
            candidate.playType = play.first;
            candidate.playCount = play.second;
            if (recordBytes(candidate, map) == record) {
                request = candidate;
                return true;
            }
        }
        return false;
    };

    for (const QString& task : map.tasksWithCode(code)) {
        if (fits(QStringLiteral("MOUSE"), task))
            return request;
    }
    if (code.at(0) == 2 && code.size() == 4
        && hotkey(code, map, [&](const QString& t) { return fits(QStringLiteral("HOTKEY"), t); }))
        return request;
    if (const auto task = dpiTask(code); task && fits(QStringLiteral("DPI"), *task))
        return request;
    if (fits(QStringLiteral("MULTIMEDIA"), hexItems(code)))
        return request;
    return std::nullopt;
}

QByteArray multimediaBytes(const QString& data, int length)
{
    const auto text = multimediaData(data, QString::number(length));
    return text ? bytesOf(*text) : QByteArray();
}

std::optional<QString> decodeMultimedia(const QByteArray& bytes, int length)
{
    QString data;
    if (length == 5 && bytes.size() == 5) {
        data = QString::number((quint8(bytes.at(1)) + 256 * quint8(bytes.at(2))) * 50);
    } else if (length == 3 && bytes.size() == 3) {
        data = QString::fromLatin1(bytes.toHex().toUpper());
    } else if (length == 1 && bytes.size() == 1) {
        data = QString::fromLatin1(bytes.toHex().toUpper());
    } else {
        data = hexItems(bytes);
    }
    if (bytes.isEmpty() || multimediaBytes(data, length) != bytes)
        return std::nullopt;
    return data;
}

} // namespace assignment
