/*
 * Turns numbered page requests into pointer settings. Each public handler hands apply a converter
 * that maps "Num" to a value, or to nothing when it is out of range, plus a lambda that passes the
 * value to the PointerSettings held by reference. apply sends one reply that says whether the
 * settings took the value. registerWith binds each command name to its handler on the dispatcher.
 */
#include "window/pointer/pointer_settings_commands.h"

#include <QDebug>

#include <iterator>

namespace {

// The page's acceleration rows as first threshold, second threshold and level: level 1 doubles
// a move beyond the first threshold, level 2 also doubles it again beyond the second.
struct AccelerationRow {
    // A distance in the table's units; 0 means the row has no such threshold.
    int firstThreshold;
    int secondThreshold;
    int level;
};
// Row 0 is off, rows 1 and 3 double past one threshold, and row 2 has two thresholds.
constexpr AccelerationRow accelerationTable[] = { { 0, 0, 0 }, { 7, 0, 1 }, { 4, 6, 2 }, { 4, 0, 1 } };

// The value passes through unchanged when it is from 1 to 100; 0 and 101 give nothing.
std::optional<int> wheelStep(int value)
{
    if (value < 1 || value > 100)
        return std::nullopt;
    return value;
}

} // namespace

PointerSettingsCommands::PointerSettingsCommands(PointerSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
}

std::optional<PointerAcceleration> PointerSettingsCommands::accelerationRow(int row)
{
    // The bound comes from the table, so adding a row widens the accepted range.
    if (row < 0 || row >= int(std::size(accelerationTable)))
        return std::nullopt;
    const AccelerationRow& entry = accelerationTable[row];
    // One multiplier past one threshold is all a pointer control takes: a level-2 row keeps its
    // strongest part (four times, past the second threshold).
    switch (entry.level) {
    case 0:
        return PointerAcceleration { 1, 1, 0 };
    case 1:
        // Row 1 gives multiplier 2 past threshold 7; row 3 gives 2 past threshold 4.
        return PointerAcceleration { 2, 1, entry.firstThreshold };
    default:
        // Row 2 gives multiplier 4 past its second threshold, 6; its first threshold of 4 is
        // dropped.
        return PointerAcceleration { 4, 1, entry.secondThreshold };
    }
}

std::optional<double> PointerSettingsCommands::speedStep(int step)
{
    if (step < 1 || step > 20)
        return std::nullopt;
    // Step 10 gives 0.0, step 20 gives 1.0 and step 1 gives -0.9.
    return (step - 10) / 10.0;
}

std::optional<int> PointerSettingsCommands::doubleClickEntry(int entry)
{
    if (entry < 0 || entry > 11)
        return std::nullopt;
    // Entry 0 gives 970 ms and entry 11 gives 970 - 770 = 200 ms.
    return 970 - 70 * entry;
}

template <typename Value, typename Apply>
void PointerSettingsCommands::apply(const QJsonObject& request, const ReplyFn& reply, const char* replyName,
    std::optional<Value> (*convert)(int), Apply setting)
{
    // Without "Num" there is no reply and no log line.
    if (!request.contains(QLatin1String("Num")))
        return;
    const int num = commandNumber(request, QStringLiteral("Num"));
    const std::optional<Value> value = convert(num);
    // The setting is called only when the converter gave a value, so an out-of-range Num never
    // reaches the desktop.
    const bool applied = value && setting(*value);
    // The log line does not tell a range failure apart from a setting the desktop refused; the
    // reply does not either.
    if (!applied)
        qDebug("%s: Num %d was not applied", replyName, num);
    // Exactly one reply per request that carries Num, whether or not it succeeded.
    reply(applied, QLatin1String(replyName) + (applied ? QLatin1String(" success") : QLatin1String(" failed")));
}

void PointerSettingsCommands::modifyMouseAcce(const QJsonObject& request, ReplyFn reply)
{
    // The acceleration lambda takes the whole PointerAcceleration that accelerationRow built.
    apply(request, reply, "modifyMouseAccel", &accelerationRow,
        [this](const PointerAcceleration& value) { return m_settings.setAcceleration(value); });
}

void PointerSettingsCommands::ModifyWindowAcceleratedSpeed(const QJsonObject& request, ReplyFn reply)
{
    apply(request, reply, "ModifyWindowAcceleratedSpeed", &speedStep,
        [this](double value) { return m_settings.setSpeed(value); });
}

void PointerSettingsCommands::ModifyMouseScrollLines(const QJsonObject& request, ReplyFn reply)
{
    apply(request, reply, "ModifyMouseScrollLines", &wheelStep,
        [this](int value) { return m_settings.setWheelLines(value); });
}

void PointerSettingsCommands::modifyMouseScrollLinesX(const QJsonObject& request, ReplyFn reply)
{
    apply(request, reply, "modifyMouseScrollLinesX", &wheelStep,
        [this](int value) { return m_settings.setWheelColumns(value); });
}

void PointerSettingsCommands::modifyMouseDoubleClick(const QJsonObject& request, ReplyFn reply)
{
    apply(request, reply, "modifyMouseDoubleClick", &doubleClickEntry,
        [this](int value) { return m_settings.setDoubleClickTime(value); });
}

void PointerSettingsCommands::GetWindowsMouseConfig(const QJsonObject&, ReplyFn) { }

void PointerSettingsCommands::GetWindowsKeyboreadConfig(const QJsonObject&, ReplyFn) { }

// Each command name is routed to the method of the same name on this object.
void PointerSettingsCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("modifyMouseAcce"), this, &PointerSettingsCommands::modifyMouseAcce);
    dispatcher.route(
        QStringLiteral("ModifyWindowAcceleratedSpeed"), this, &PointerSettingsCommands::ModifyWindowAcceleratedSpeed);
    dispatcher.route(QStringLiteral("ModifyMouseScrollLines"), this, &PointerSettingsCommands::ModifyMouseScrollLines);
    dispatcher.route(
        QStringLiteral("modifyMouseScrollLinesX"), this, &PointerSettingsCommands::modifyMouseScrollLinesX);
    dispatcher.route(QStringLiteral("modifyMouseDoubleClick"), this, &PointerSettingsCommands::modifyMouseDoubleClick);
    dispatcher.route(QStringLiteral("GetWindowsMouseConfig"), this, &PointerSettingsCommands::GetWindowsMouseConfig);
    dispatcher.route(
        QStringLiteral("GetWindowsKeyboreadConfig"), this, &PointerSettingsCommands::GetWindowsKeyboreadConfig);
}
