/*
 * Renders device lists, settings, game mode states and failures as the plain text a person reads,
 * each ending in a newline. The settings text reuses dpiStages and isDpiStageName, so DPI stages
 * show once as a numbered list and the other data blocks follow them, then the buttons grouped by
 * mode.
 */
#include "ctl_text.h"

#include <QJsonArray>
#include <QMap>
#include <QStringList>

namespace ctl {
namespace {

// The "value" of a {"value": .., "source": ..} entry.
QString entryValue(const QJsonObject& settings, const char* name)
{
    return settings.value(QLatin1String(name)).toObject().value(QLatin1String("value")).toString();
}

QString orNone(const QString& text)
{
    // Empty members print as "none" so columns of text never show a blank.
    return text.isEmpty() ? QStringLiteral("none") : text;
}

QString buttonLabel(const QJsonObject& button)
{
    const QString name = member(button, "Name");
    // A button without a Name shows only its TaskIndex; otherwise, for TaskIndex "3" and Name
    // "Left", it shows "3 (Left)".
    return name.isEmpty() ? member(button, "TaskIndex")
                          : member(button, "TaskIndex") + QStringLiteral(" (") + name + QLatin1Char(')');
}

} // namespace

QString describeDevices(const QList<ListedDevice>& devices)
{
    if (devices.isEmpty())
        return QStringLiteral("No device is attached.\n");
    // Keys are padded to the longest plus two spaces: with keys "M1" and "Mouse3" the width is 6,
    // so "M1" takes 8 characters and the details line up.
    int width = 0;
    for (const ListedDevice& device : devices)
        width = qMax(width, device.key.size());
    QString text;
    for (const ListedDevice& device : devices) {
        text += device.key.leftJustified(width + 2);
        if (device.bootLoader)
            text += QStringLiteral("in its boot loader (%1)").arg(member(device.object, "Version"));
        else
            text += QStringLiteral("serial %1, firmware %2").arg(orNone(device.serial), orNone(device.firmware));
        text += QLatin1Char('\n');
    }
    return text;
}

QString describeTask(const QJsonObject& button)
{
    // Raw bytes take precedence over any TaskType or Task the entry also has.
    if (button.contains(QLatin1String("Raw")))
        return QStringLiteral("raw bytes ")
            + button.value(QLatin1String("Raw")).toVariant().toStringList().join(QLatin1Char(','));
    const QString type = member(button, "TaskType");
    if (type == QLatin1String("DISABLED"))
        return QStringLiteral("disabled");
    return member(button, "Task");
}

QString describeSettings(const QJsonObject& settings)
{
    QString text = member(settings, "Version");
    if (const QString configuration = member(settings, "Configuration"); !configuration.isEmpty())
        text += QStringLiteral(" (configuration %1)").arg(configuration);
    text += QStringLiteral("\n  serial %1, firmware %2, profile %3\n")
                .arg(orNone(entryValue(settings, "Sn")), orNone(entryValue(settings, "Firmware")),
                    orNone(entryValue(settings, "Profile")));

    const QList<DataBlock> stages = dpiStages(settings);
    if (!stages.isEmpty()) {
        QStringList values;
        for (int i = 0; i < stages.size(); ++i)
            values << QStringLiteral("%1: %2").arg(i + 1).arg(orNone(stages.at(i).value));
        text += QStringLiteral("  DPI stages: ") + values.join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    for (const QJsonValue& value : settings.value(QLatin1String("Blocks")).toArray()) {
        const QJsonObject block = value.toObject();
        // Stage blocks were already listed above, so they are skipped here by name.
        if (isDpiStageName(member(block, "Name")))
            continue;
        const QString shown = block.contains(QLatin1String("Raw")) ? QStringLiteral("raw bytes ")
                + block.value(QLatin1String("Raw")).toVariant().toStringList().join(QLatin1Char(','))
                                                                   : member(block, "DrviceDataCode");
        text += QStringLiteral("  %1 (property %2): %3\n").arg(member(block, "Name"), member(block, "Index"), shown);
    }

    QMap<int, QStringList> modes;
    for (const QJsonValue& value : settings.value(QLatin1String("Buttons")).toArray()) {
        const QJsonObject button = value.toObject();
        // Modes are keyed by number, so the map prints them in numeric order; a Mode that is not
        // numeric text reads as 0.
        modes[member(button, "Mode").toInt()]
            << QStringLiteral("    button %1: %2").arg(buttonLabel(button), describeTask(button));
    }
    for (auto mode = modes.cbegin(); mode != modes.cend(); ++mode)
        text += QStringLiteral("  mode %1:\n").arg(mode.key()) + mode.value().join(QLatin1Char('\n'))
            + QLatin1Char('\n');
    return text;
}

QString describeGameMode(const QJsonObject& state)
{
    // A missing or non-numeric Mode reads as -1, meaning no particular game mode; a missing "On"
    // reads as off.
    const int mode = state.value(QLatin1String("Mode")).toInt(-1);
    if (!state.value(QLatin1String("On")).toBool())
        return mode < 0 ? QStringLiteral("Game mode is off.\n")
                        : QStringLiteral("Game mode is off; game mode %1 is chosen for when it is on.\n").arg(mode + 1);
    QString text = mode < 0 ? QStringLiteral("Game mode is on, in its default mode")
                            : QStringLiteral("Game mode is on, in game mode %1").arg(mode + 1);
    const QStringList devices = state.value(QLatin1String("Devices")).toVariant().toStringList();
    if (!devices.isEmpty())
        text += QStringLiteral("; it holds ") + devices.join(QStringLiteral(", "));
    return text + QStringLiteral(".\n");
}

QString failureReason(const QString& text, const QString& command)
{
    const QString prefix = command + QStringLiteral(" failed: ");
    // With command "WriteDeviceMultimedia" and text "WriteDeviceMultimedia failed: busy" the
    // result is "busy"; text without that exact prefix is returned whole.
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

} // namespace ctl
