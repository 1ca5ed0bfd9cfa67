#pragma once

#include "platform/pointer_settings.h"

#include <QByteArray>
#include <QString>

#include <optional>

// KDE Plasma's own settings for wheel lines and the double-click time: the entries
// "WheelScrollLines" and "DoubleClickInterval" of the group [KDE] in the user's kdeglobals,
// written atomically, then announced so running programs reload them. Acceleration and speed
// are the X server's (or the compositor's) and are refused here.
class KdePointerSettings : public PointerSettings {
public:
    // configFolder: where kdeglobals lives ($XDG_CONFIG_HOME).
    explicit KdePointerSettings(const QString& configFolder);

    bool setAcceleration(const PointerAcceleration&) override { return false; }
    bool setSpeed(double) override { return false; }
    bool setWheelLines(int lines) override;
    bool setWheelColumns(int) override { return false; }
    bool setDoubleClickTime(int milliseconds) override;

    // The configuration text with group's key set to value, every other line kept as it was;
    // none when the group or the entry is marked immutable ("[$i]").
    static std::optional<QByteArray> withEntry(
        const QByteArray& text, const QByteArray& group, const QByteArray& key, const QByteArray& value);

private:
    bool write(const QByteArray& key, int value);

    QString m_path;
};
