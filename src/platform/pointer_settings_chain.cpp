/*
 * Sends each pointer setting to a list of backends it does not own and reports whether any of them
 * accepted it. Each setter wraps its call in a lambda and hands it to applyAll.
 */
#include "platform/pointer_settings_chain.h"

PointerSettingsChain::PointerSettingsChain(std::vector<PointerSettings*> backends)
    : m_backends(std::move(backends))
{
}

template <typename Apply> bool PointerSettingsChain::applyAll(Apply apply)
{
    // Every backend gets the setting, even after one took it: a desktop may keep it in several places.
    bool taken = false;
    for (PointerSettings* backend : m_backends)
        taken = apply(*backend) || taken;
    return taken;
}

bool PointerSettingsChain::setAcceleration(const PointerAcceleration& acceleration)
{
    return applyAll([&](PointerSettings& backend) { return backend.setAcceleration(acceleration); });
}

bool PointerSettingsChain::setSpeed(double speed)
{
    return applyAll([&](PointerSettings& backend) { return backend.setSpeed(speed); });
}

bool PointerSettingsChain::setWheelLines(int lines)
{
    return applyAll([&](PointerSettings& backend) { return backend.setWheelLines(lines); });
}

bool PointerSettingsChain::setWheelColumns(int columns)
{
    return applyAll([&](PointerSettings& backend) { return backend.setWheelColumns(columns); });
}

bool PointerSettingsChain::setDoubleClickTime(int milliseconds)
{
    return applyAll([&](PointerSettings& backend) { return backend.setDoubleClickTime(milliseconds); });
}
