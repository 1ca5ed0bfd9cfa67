/*
 * Every setter goes through store, which counts the call and then either refuses a listed name,
 * leaving the slot untouched, or writes the value.
 */
#include "platform/fake/fake_pointer_settings.h"

template <typename T> bool FakePointerSettings::store(const char* setting, std::optional<T>& slot, const T& value)
{
    // Refused attempts count too: setting a refused speed twice leaves calls at 2 and speed still
    // empty.
    ++calls;
    if (m_refused.contains(QLatin1String(setting)))
        return false;
    slot = value;
    return true;
}

bool FakePointerSettings::setAcceleration(const PointerAcceleration& value)
{
    return store("acceleration", acceleration, value);
}

bool FakePointerSettings::setSpeed(double value)
{
    return store("speed", speed, value);
}

bool FakePointerSettings::setWheelLines(int value)
{
    return store("wheelLines", wheelLines, value);
}

bool FakePointerSettings::setWheelColumns(int value)
{
    return store("wheelColumns", wheelColumns, value);
}

bool FakePointerSettings::setDoubleClickTime(int value)
{
    return store("doubleClickTime", doubleClickTime, value);
}
