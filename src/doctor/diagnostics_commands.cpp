/*
 * Serves the doctor's checks to the page as GetDiagnostics. Every request reruns diagnose against
 * the referenced probe and library name, which must outlive this object, and always replies with
 * success.
 */
#include "doctor/diagnostics_commands.h"

#include "doctor/doctor.h"

DiagnosticsCommands::DiagnosticsCommands(const SystemProbe& probe, QString deviceLibrary, QObject* parent)
    : QObject(parent)
    , m_probe(probe)
    , m_deviceLibrary(std::move(deviceLibrary))
{
}

void DiagnosticsCommands::GetDiagnostics(const QJsonObject& /*request*/, ReplyFn reply)
{
    reply(true, reportJson(diagnose(m_probe, m_deviceLibrary)));
}

void DiagnosticsCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("GetDiagnostics"), this, &DiagnosticsCommands::GetDiagnostics);
}
