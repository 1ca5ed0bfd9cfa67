#pragma once

#include "commands/command_dispatcher.h"

#include <QObject>

class SystemProbe;

// The page's view of the doctor: the same checks as tessavine --doctor.
class DiagnosticsCommands : public QObject {
    Q_OBJECT
public:
    // deviceLibrary: the library the client loaded. The probe is not owned.
    DiagnosticsCommands(const SystemProbe& probe, QString deviceLibrary, QObject* parent = nullptr);

    // Replies {"Ok":bool,"Checks":[{"Name","Status","Text"}]}; never fails.
    void GetDiagnostics(const QJsonObject& request, ReplyFn reply);

    void registerWith(CommandDispatcher& dispatcher);

private:
    const SystemProbe& m_probe;
    QString m_deviceLibrary;
};
