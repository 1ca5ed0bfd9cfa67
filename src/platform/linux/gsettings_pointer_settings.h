#pragma once

#include "platform/pointer_settings.h"

struct _GSettings;

// GNOME's mouse settings (GSettings schema org.gnome.desktop.peripherals.mouse), which its
// compositor or settings daemon applies to every mouse: acceleration on or off, speed and the
// double-click time. GNOME has no wheel-step setting. Where the schema is not installed, every
// setting is refused.
class GsettingsPointerSettings : public PointerSettings {
public:
    GsettingsPointerSettings();
    ~GsettingsPointerSettings() override;
    GsettingsPointerSettings(const GsettingsPointerSettings&) = delete;
    GsettingsPointerSettings& operator=(const GsettingsPointerSettings&) = delete;

    bool available() const { return m_settings != nullptr; }

    // 1 / 1 makes the profile "flat", anything else "adaptive".
    bool setAcceleration(const PointerAcceleration& acceleration) override;
    bool setSpeed(double speed) override;
    bool setWheelLines(int) override { return false; }
    bool setWheelColumns(int) override { return false; }
    bool setDoubleClickTime(int milliseconds) override;

private:
    _GSettings* m_settings = nullptr;
};
