/*
 * Builds and parses the fixed-size control reports. Builders start from a zeroed header and fill
 * the named bytes. Readers accept a report only when its size, marker, inner length and id all
 * match, then copy the same bytes back out.
 */
#include "platform/vmulti_reports.h"

namespace vmulti {

namespace {

QByteArray header(quint8 length, quint8 id)
{
    QByteArray report(ReportSize, '\0');
    report[0] = char(ControlReport);
    report[1] = char(length);
    report[2] = char(id);
    return report;
}

bool hasHeader(const QByteArray& report, quint8 length, quint8 id)
{
    return report.size() == ReportSize && quint8(report[0]) == ControlReport && quint8(report[1]) == length
        && quint8(report[2]) == id;
}

} // namespace

QByteArray keyboardReport(quint8 modifiers, const QVector<quint8>& keys)
{
    QByteArray report = header(9, KeyboardId);
    report[3] = char(modifiers);
    // At most six usages fit, in bytes 5 to 10; extra keys are ignored and byte 4 stays zero.
    for (int i = 0; i < keys.size() && i < 6; ++i)
        report[5 + i] = char(keys.at(i));
    return report;
}

QByteArray mouseReport(quint8 buttons, qint8 x, qint8 y, qint8 wheel)
{
    QByteArray report = header(5, MouseId);
    report[3] = char(buttons);
    report[4] = char(x);
    report[5] = char(y);
    report[6] = char(wheel);
    return report;
}

bool readKeyboard(const QByteArray& report, KeyboardState* state)
{
    if (!hasHeader(report, 9, KeyboardId))
        return false;
    state->modifiers = quint8(report[3]);
    state->keys.clear();
    for (int i = 5; i < 11; ++i) {
        // Zero bytes are skipped, so keys {4, 0, 5} read back as {4, 5}.
        if (report[i] != 0)
            state->keys.append(quint8(report[i]));
    }
    return true;
}

bool readMouse(const QByteArray& report, MouseState* state)
{
    if (!hasHeader(report, 5, MouseId))
        return false;
    state->buttons = quint8(report[3]);
    // Read as signed, so a byte of 0xFF reads as -1.
    state->x = qint8(report[4]);
    state->y = qint8(report[5]);
    state->wheel = qint8(report[6]);
    return true;
}

} // namespace vmulti
