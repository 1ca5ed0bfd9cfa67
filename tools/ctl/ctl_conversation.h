#pragma once

#include "ctl_arguments.h"
#include "ctl_devices.h"
#include "ctl_protocol.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ctl {

// How a run ends: its exit status and what it prints on standard output and standard error.
struct Outcome {
    int exitCode = 0;
    QString out;
    QString err;
};

// What to do next: send request, or end with outcome.
struct Step {
    QJsonObject request;
    std::optional<Outcome> outcome;
};

// The requests one invocation sends, each chosen from the answers before it, and the text it ends with. No I/O:
// the caller sends each step's request and hands its reply back.
class Conversation {
public:
    explicit Conversation(Invocation invocation);

    // The first step.
    Step begin();
    // The next step, given the host's reply to the last step's request.
    Step answer(const HostLine& reply);

private:
    enum class Stage { Devices, Settings, FunctionMap, Write, Info };

    Step ask(Stage stage, QJsonObject request);
    Step done(const QString& sentence, const QJsonValue& json);
    static Step fail(const QString& error, int exitCode = 1);

    Step onDevices(const HostLine& reply);
    Step onSettings(const HostLine& reply);
    Step onFunctionMap(const HostLine& reply);
    Step onWrite(const HostLine& reply);
    Step onInfo(const HostLine& reply);

    Invocation m_invocation;
    Stage m_stage = Stage::Devices;
    QString m_key;
    QJsonObject m_button;
    Assignment m_assignment;
};

} // namespace ctl
