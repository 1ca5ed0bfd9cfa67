/*
 * Each override writes one log line and reports success; no input reaches a device and no process
 * starts.
 */
#include "macros/lab/lab_virtual_input.h"

#include "macros/lab/input_lab_log.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QUrl>

LabVirtualInput::LabVirtualInput(InputLabLog* log)
    : m_log(log)
{
}

bool LabVirtualInput::sendReport(const QByteArray& report)
{
    // A report of any length other than 65 bytes is refused and not logged; an accepted one is
    // logged as hex text.
    if (report.size() != 65)
        return false;
    m_log->write("report", QString::fromLatin1(report.toHex()));
    return true;
}

bool LabVirtualInput::moveCursor(int x, int y)
{
    m_log->write("cursor", QJsonArray { x, y });
    return true;
}

bool LabVirtualInput::typeText(const QString& text)
{
    m_log->write("text", text);
    return true;
}

LabProcessLauncher::LabProcessLauncher(InputLabLog* log)
    : m_log(log)
{
}

ProcessLauncher::Launch LabProcessLauncher::start(const QString& program, const QStringList& arguments)
{
    m_log->write("launch", (QStringList { program } + arguments).join(QLatin1Char(' ')));
    return Launch::Running;
}

bool LabProcessLauncher::startElevated(const QString& program, const QStringList& arguments, const QString&)
{
    // start always reports Running, so this is always true; the folder is not used.
    return start(program, arguments) != Launch::FailedToStart;
}

bool LabProcessLauncher::openUrl(const QUrl& url)
{
    m_log->write("launch", url.toString());
    return true;
}
