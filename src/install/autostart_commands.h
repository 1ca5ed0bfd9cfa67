#pragma once

#include "commands/command_dispatcher.h"

#include <QObject>

class AutostartEntry;

// The settings page's "start with the desktop" switch.
class AutostartCommands : public QObject {
    Q_OBJECT
public:
    // The entry is not owned.
    explicit AutostartCommands(const AutostartEntry& entry, QObject* parent = nullptr);

    // "Enable" "1" writes the autostart entry, "0" removes it, anything else changes nothing;
    // replies success with the state afterwards ("1" or "0"), failure "StartWithDesktop failed".
    void StartWithDesktop(const QJsonObject& request, ReplyFn reply);

    void registerWith(CommandDispatcher& dispatcher);

private:
    const AutostartEntry& m_entry;
};
