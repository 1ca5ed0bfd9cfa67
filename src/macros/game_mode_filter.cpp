#include "macros/game_mode_filter.h"

#include "platform/input_filter.h"

namespace {

uint activeKey(const KeyId& key)
{
    return (uint(key.scancode) << 16) | key.flag;
}

bool isButtonDown(quint16 flags)
{
    return flags == 0x001 || flags == 0x004 || flags == 0x010 || flags == 0x040 || flags == 0x100;
}

bool isButtonUp(quint16 flags)
{
    return flags == 0x002 || flags == 0x008 || flags == 0x020 || flags == 0x080 || flags == 0x200;
}

} // namespace

GameModeTarget::~GameModeTarget() = default;

bool isVirtualDeviceId(const QString& hardwareId)
{
    return hardwareId.contains(QLatin1String("tessavinevd"));
}

GameModeFilter::GameModeFilter(InputFilter* output, GameModeTarget* target)
    : m_output(output)
    , m_target(target)
{
}

void GameModeFilter::handleStroke(const InputStroke& stroke, const KeyAssignments& assignments)
{
    if ((!stroke.isKeyboard() && !stroke.isMouse()) || isVirtualDeviceId(stroke.hardwareId)) {
        m_output->send(stroke);
        return;
    }
    if (stroke.isKeyboard())
        handleKeyboard(stroke, assignments);
    else
        handleMouse(stroke, assignments);
}

void GameModeFilter::handleKeyboard(const InputStroke& stroke, const KeyAssignments& assignments)
{
    const bool modeKey = stroke.code >= 59 && stroke.code <= 62;
    if (modeKey && stroke.state == InputStroke::KeyUp) {
        m_target->stopMacroOutput();
        m_target->switchMode(int(stroke.code) - 60);
        return;
    }
    if (modeKey)
        return;
    const KeyId key { stroke.code, quint16((stroke.state & InputStroke::KeyE0) ? 1 : 0) };
    const auto found = assignments.constFind(key);
    if (found == assignments.cend()) {
        m_output->send(stroke);
        return;
    }
    m_target->stopMacroOutput();
    handleInput(key, found.value(), (stroke.state & InputStroke::KeyUp) != 0);
}

void GameModeFilter::handleMouse(const InputStroke& stroke, const KeyAssignments& assignments)
{
    KeyId key { stroke.state, MouseFlag };
    auto found = assignments.constFind(key);
    if (found == assignments.cend()) {
        // An "up" flag is its "down" flag shifted left by one.
        key.scancode = quint16(stroke.state >> 1);
        found = assignments.constFind(key);
    }
    if (found == assignments.cend()) {
        m_output->send(stroke);
        return;
    }
    m_target->stopMacroOutput();
    if (isButtonDown(stroke.state))
        handleInput(key, found.value(), false);
    else if (isButtonUp(stroke.state))
        handleInput(key, found.value(), true);
}

void GameModeFilter::handleInput(const KeyId& key, const KeyAssignment& assignment, bool release)
{
    const uint id = activeKey(key);
    const bool active = m_active.contains(id);
    const int type = assignment.playType;
    if (!release) {
        if (type == 4 && active) {
            m_active.remove(id);
            return;
        }
        if ((type == 1 || type == 3 || type == 4) && !active)
            m_target->startMacroTask(assignment, 0);
        m_active.insert(id);
        return;
    }
    if ((type == 1 || type == 2) && active) {
        m_target->startMacroTask(assignment, 1);
        m_active.remove(id);
    } else if (type == 3 && active) {
        m_target->stopMacroOutput();
        m_active.remove(id);
    }
}
