#pragma once

#include "platform/pointer_settings.h"

#include <QSet>
#include <QString>

#include <optional>

// Pointer settings in memory: each setter stores its value, except for the settings a test
// refuses, which answer false and keep their old value.
class FakePointerSettings : public PointerSettings {
public:
    bool setAcceleration(const PointerAcceleration& acceleration) override;
    bool setSpeed(double speed) override;
    bool setWheelLines(int lines) override;
    bool setWheelColumns(int columns) override;
    bool setDoubleClickTime(int milliseconds) override;

    // Names: "acceleration", "speed", "wheelLines", "wheelColumns", "doubleClickTime".
    void refuse(const QString& setting) { m_refused.insert(setting); }

    std::optional<PointerAcceleration> acceleration;
    std::optional<double> speed;
    std::optional<int> wheelLines;
    std::optional<int> wheelColumns;
    std::optional<int> doubleClickTime;
    int calls = 0;

private:
    template <typename T> bool store(const char* setting, std::optional<T>& slot, const T& value);

    QSet<QString> m_refused;
};
