/*
 * Turns a JSON-lines script into time-ordered strokes and replays them as if read from input
 * devices. load reads a size-capped regular file and hands the bytes to parse, which checks every
 * line and builds the device names; open advertises those devices. receive, called on the reading
 * thread, blocks on the log until the replay starts and then until each stroke's time. close sets
 * m_closed and wakes the log, so a blocked receive returns false. m_next survives close and open.
 */
#include "macros/lab/script_input_filter.h"

#include "macros/lab/input_lab_log.h"
#include "window/files/file_open.h"

#include <QJsonDocument>
#include <QMap>

#include <cmath>

namespace {

bool readInt(const QJsonObject& object, const char* name, qint64 low, qint64 high, qint64* out, QString* error)
{
    // An absent field is not an error: it yields 0, which is why the caller catches a missing
    // device as 0.
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isUndefined()) {
        *out = 0;
        return true;
    }
    const double number = value.toDouble(std::nan(""));
    // A non-number becomes NaN and fails; 2.5 fails the floor test; a state of 70000 fails the
    // 0..0xFFFF range.
    if (!value.isDouble() || number != std::floor(number) || number < double(low) || number > double(high)) {
        *error
            = QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(QLatin1String(name)).arg(low).arg(high);
        return false;
    }
    *out = qint64(number);
    return true;
}

} // namespace

QJsonObject strokeToJson(const InputStroke& stroke)
{
    QJsonObject object { { QStringLiteral("device"), stroke.device } };
    if (stroke.isKeyboard()) {
        object.insert(QStringLiteral("code"), stroke.code);
        object.insert(QStringLiteral("state"), stroke.state);
    } else {
        object.insert(QStringLiteral("buttons"), stroke.state);
        object.insert(QStringLiteral("x"), stroke.x);
        object.insert(QStringLiteral("y"), stroke.y);
        object.insert(QStringLiteral("rolling"), stroke.rolling);
    }
    // hwid is written only when non-empty, so a stroke without an id round-trips without the key.
    if (!stroke.hardwareId.isEmpty())
        object.insert(QStringLiteral("hwid"), stroke.hardwareId);
    return object;
}

ScriptInputFilter::ScriptInputFilter(InputLabLog* log)
    : m_log(log)
{
}

bool ScriptInputFilter::load(const QString& path, QString* error)
{
    const files::FileRead file = files::readRegularFile(path, MaxScriptBytes);
    if (!file.ok()) {
        *error = file.error;
        return false;
    }
    if (!parse(file.bytes, error)) {
        *error = path + QStringLiteral(":") + *error;
        return false;
    }
    // The identity is recorded only after a successful parse.
    m_fileIdentity = std::make_pair(file.device, file.inode);
    return true;
}

bool ScriptInputFilter::parse(const QByteArray& text, QString* error)
{
    // Cleared first, so a failed parse leaves no strokes and the filter not loaded.
    m_strokes.clear();
    m_loaded = false;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also drops a trailing carriage return; blank lines are skipped but still
        // counted in error line numbers.
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        QString problem;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        Timed timed;
        InputStroke& stroke = timed.stroke;
        qint64 device = 0;
        qint64 value = 0;
        if (!document.isObject()) {
            problem = QStringLiteral("not a JSON object");
        } else {
            const QJsonObject object = document.object();
            // A missing or non-number "at" reads as -1 and fails the bound. A device outside 1..20
            // fails in readInt, and an absent one reads as 0 and is reported missing.
            timed.at = object.value(QLatin1String("at")).toDouble(-1);
            // Bounded: the time becomes a count of clock ticks, which a huge number would overflow.
            if (!object.value(QLatin1String("at")).isDouble() || !(timed.at >= 0 && timed.at <= MaxAtMs))
                problem
                    = QStringLiteral("\"at\" must be a number of milliseconds from 0 to %1").arg(MaxAtMs, 0, 'f', 0);
            else if (readInt(object, "device", 1, 20, &device, &problem) && device == 0)
                problem = QStringLiteral("\"device\" is missing");
            if (problem.isEmpty()) {
                stroke.device = int(device);
                stroke.hardwareId = object.value(QLatin1String("hwid")).toString();
                // Once any field has failed, later fields return 0 without overwriting the
                // problem, so the first failure is the one reported.
                const auto field = [&](const char* name, qint64 low, qint64 high) {
                    if (!problem.isEmpty() || !readInt(object, name, low, high, &value, &problem))
                        return qint64(0);
                    return value;
                };
                if (stroke.isKeyboard()) {
                    stroke.code = quint16(field("code", 0, 0xFFFF));
                    stroke.state = quint16(field("state", 0, 0xFFFF));
                } else {
                    stroke.state = quint16(field("buttons", 0, 0xFFFF));
                    stroke.x = qint32(field("x", INT32_MIN, INT32_MAX));
                    stroke.y = qint32(field("y", INT32_MIN, INT32_MAX));
                    stroke.rolling = qint16(field("rolling", -32768, 32767));
                }
            }
        }
        // Any bad line empties the whole script, and the error is prefixed with its 1-based line
        // number.
        if (!problem.isEmpty()) {
            *error = QStringLiteral("line %1: %2").arg(i + 1).arg(problem);
            m_strokes.clear();
            return false;
        }
        m_strokes.append(timed);
    }
    // Replayed in time order; strokes at the same time keep the script's order.
    std::stable_sort(m_strokes.begin(), m_strokes.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });
    // The devices the script plays are the ones taken: "lab keyboard 1", "lab mouse 11", in number order.
    QMap<int, QString> devices;
    // QMap keeps the names in device order and collapses repeats. Strokes that carry the virtual
    // device's id, or are neither key nor mouse, take no device.
    for (const Timed& timed : qAsConst(m_strokes)) {
        const InputStroke& stroke = timed.stroke;
        if ((stroke.isKeyboard() || stroke.isMouse()) && !stroke.hardwareId.contains(QLatin1String("tessavinevd")))
            devices.insert(stroke.device,
                QStringLiteral("lab %1 %2")
                    .arg(stroke.isKeyboard() ? QStringLiteral("keyboard") : QStringLiteral("mouse"))
                    .arg(stroke.device));
    }
    m_deviceNames = devices.values();
    m_loaded = true;
    return true;
}

bool ScriptInputFilter::open()
{
    // Refuses until a load or parse has succeeded.
    if (!m_loaded)
        return false;
    // Opened again after close(): the replay goes on from the stroke it had reached.
    m_closed = false;
    setTakenDevices(m_deviceNames);
    return true;
}

bool ScriptInputFilter::receive(InputStroke* stroke)
{
    // m_closed doubles as the cancel flag, so close() ends both waits; running past the last
    // stroke returns false.
    if (m_closed || m_next >= m_strokes.size() || !m_log->waitForReplay(m_closed))
        return false;
    const Timed& timed = m_strokes.at(m_next);
    if (!m_log->waitUntil(timed.at, m_closed))
        return false;
    // Advanced only after the wait succeeds, so a cancelled wait keeps this stroke for the next
    // open.
    ++m_next;
    *stroke = timed.stroke;
    return true;
}

bool ScriptInputFilter::send(const InputStroke& stroke)
{
    m_log->write("pass", strokeToJson(stroke));
    return true;
}

void ScriptInputFilter::close()
{
    // Set before wake() so that the woken waiter sees it.
    m_closed = true;
    m_log->wake();
    setTakenDevices({});
}
