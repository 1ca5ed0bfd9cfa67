/*
 * Decides for each game-mode stroke whether it goes back to the system unchanged or drives macros.
 * decide() forwards strokes that are neither key nor mouse, or that come from the virtual device,
 * then rebuilds the bit index if the map's shared data changed and hands the stroke to
 * handleKeyboard or handleMouse. Those check the index, then the hash, and pass unmapped input
 * through. Mapped input stops running output and goes to handleInput, which keeps m_active, the
 * set of held or looping inputs, and starts or stops tasks by play type. The index, the per-device
 * hardware id cache and m_active persist between strokes.
 */
#include "macros/game_mode_filter.h"

#include "platform/input_filter.h"

namespace {

uint activeKey(const KeyId& key)
{
    // Packs the scancode into the high 16 bits and the flag into the low ones, so each KeyId gets
    // its own m_active entry: scancode 0x1E with flag 1 gives 0x001E0001.
    return (uint(key.scancode) << 16) | key.flag;
}

bool isButtonDown(quint16 flags)
{
    // Only an exact single down flag counts; combined flags such as 0x005 are neither down nor up.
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

namespace {

constexpr uint MouseSlots = GameModeFilter::KeySlots;

uint keySlot(quint16 code, bool e0)
{
    // Each make code gets two slots, with the low bit holding E0: code 0x1C with E0 gives slot
    // 0x39. Codes from 1024 on would reach the mouse half, so callers keep them out.
    return (uint(code) << 1) | (e0 ? 1u : 0u);
}

} // namespace

void GameModeFilter::indexMap(const KeyAssignments& assignments)
{
    m_indexed = assignments;
    m_mapped.reset();
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it) {
        // Inputs out of the index's range are always looked up, so only those in it are noted.
        const KeyId& key = it.key();
        // Mouse entries land at MouseSlots plus their down code; keys need flag 0 or 1, and
        // entries with any other flag are not indexed.
        if (key.flag == MouseFlag && key.scancode < MouseSlots)
            m_mapped.set(MouseSlots + key.scancode);
        else if (key.flag <= 1 && keySlot(key.scancode, key.flag == 1) < MouseSlots)
            m_mapped.set(keySlot(key.scancode, key.flag == 1));
    }
    // Slot 0 (make code 0) stands for the keys out of range.
    m_mapped.set(0);
}

bool GameModeFilter::fromVirtualDevice(const InputStroke& stroke)
{
    const int device = stroke.device;
    // A device sends its hardware id with every stroke; it is read once per change.
    if (!stroke.hardwareId.isSharedWith(m_hardwareIds[device]) && stroke.hardwareId != m_hardwareIds[device]) {
        m_hardwareIds[device] = stroke.hardwareId;
        m_virtual[device] = isVirtualDeviceId(stroke.hardwareId);
    }
    return m_virtual[device];
}

void GameModeFilter::decide(const InputStroke& stroke, const KeyAssignments& assignments)
{
    if ((!stroke.isKeyboard() && !stroke.isMouse()) || fromVirtualDevice(stroke)) {
        m_output->send(stroke);
        return;
    }
    // A map held in other storage is indexed again, even when its contents are equal.
    if (!assignments.isSharedWith(m_indexed))
        indexMap(assignments);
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
        // Codes 59..62 give modes -1..2, since 59 - 60 = -1. The press of a mode key is swallowed
        // below without effect.
        m_target->switchMode(int(stroke.code) - 60);
        return;
    }
    if (modeKey)
        return;
    const bool e0 = stroke.state & InputStroke::KeyE0;
    // Codes of 1024 and above use slot 0, which indexMap always sets, so they always reach the
    // hash lookup.
    const uint slot = stroke.code < MouseSlots / 2 ? keySlot(stroke.code, e0) : 0;
    if (!mayBeMapped(slot)) {
        m_output->send(stroke);
        return;
    }
    const KeyId key { stroke.code, quint16(e0 ? 1 : 0) };
    const auto found = assignments.constFind(key);
    if (found == assignments.cend()) {
        m_output->send(stroke);
        return;
    }
    // Any mapped press or release first stops the output of the task running now.
    m_target->stopMacroOutput();
    handleInput(key, found.value(), (stroke.state & InputStroke::KeyUp) != 0);
}

void GameModeFilter::handleMouse(const InputStroke& stroke, const KeyAssignments& assignments)
{
    // The matching down flag of an up flag: 0x008 >> 1 = 0x004.
    const quint16 down = quint16(stroke.state >> 1);
    // Passes only when neither the flag nor its shifted form is indexed; states of 2048 and more
    // always go to the lookup.
    if (stroke.state < MouseSlots && !mayBeMapped(MouseSlots + stroke.state) && !mayBeMapped(MouseSlots + down)) {
        m_output->send(stroke);
        return;
    }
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
    // A mapped stroke that has no single button flag is swallowed after the stop and starts
    // nothing.
    if (isButtonDown(stroke.state))
        handleInput(key, found.value(), false);
    else if (isButtonUp(stroke.state))
        handleInput(key, found.value(), true);
}

// Trace for play type 4: the first press starts phase 0 and marks the input; its release leaves it
// marked so the loop runs; the next press only unmarks it, the caller having already stopped
// output. A press of an already marked input, such as key repeat, starts nothing again. Type 1
// starts phase 0 on press and phase 1 on release, type 2 starts only on release with phase 1, and
// type 3 stops output on release.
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
