#pragma once

#include "commands/command_dispatcher.h"
#include "platform/pointer_settings.h"

#include <QObject>

#include <optional>

// The page's pointer settings: acceleration, speed, wheel lines and characters, double-click
// time. Each command takes the number "Num" (a request without it gets no reply) and answers
// "<setting> success" when the desktop took the setting, "<setting> failed" when Num is out of
// range or no part of the desktop could apply it.
class PointerSettingsCommands : public QObject {
    Q_OBJECT
public:
    // The settings are not owned.
    explicit PointerSettingsCommands(PointerSettings& settings, QObject* parent = nullptr);

    // Num 0 to 3: a row of the acceleration table; 0 switches acceleration off.
    void modifyMouseAcce(const QJsonObject& request, ReplyFn reply);
    // Num 1 (slowest) to 20 (fastest), 10 the default.
    void ModifyWindowAcceleratedSpeed(const QJsonObject& request, ReplyFn reply);
    // Num 1 to 100 lines a notch.
    void ModifyMouseScrollLines(const QJsonObject& request, ReplyFn reply);
    // Num 1 to 100 characters a notch of the horizontal wheel.
    void modifyMouseScrollLinesX(const QJsonObject& request, ReplyFn reply);
    // Num 0 to 11: 970 ms down to 200 ms in steps of 70.
    void modifyMouseDoubleClick(const QJsonObject& request, ReplyFn reply);
    // Recognised; nothing is read and no reply is sent.
    void GetWindowsMouseConfig(const QJsonObject& request, ReplyFn reply);
    void GetWindowsKeyboreadConfig(const QJsonObject& request, ReplyFn reply);

    void registerWith(CommandDispatcher& dispatcher);

    // The acceleration of a row of the table; none outside 0 to 3.
    static std::optional<PointerAcceleration> accelerationRow(int row);
    // The speed (-1.0 to 1.0) of a step from 1 to 20; none outside.
    static std::optional<double> speedStep(int step);
    // The double-click time in milliseconds of an entry from 0 to 11; none outside.
    static std::optional<int> doubleClickEntry(int entry);

private:
    template <typename Value, typename Apply>
    void apply(const QJsonObject& request, const ReplyFn& reply, const char* replyName,
        std::optional<Value> (*convert)(int), Apply setting);

    PointerSettings& m_settings;
};
