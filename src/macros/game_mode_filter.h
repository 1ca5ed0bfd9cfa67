#pragma once

#include "macros/key_assignment.h"
#include "platform/input_filter.h"

#include <QSet>
#include <QString>

#include <bitset>


// Where the game-mode filter's decisions go: the macro player and the page.
class GameModeTarget {
public:
    virtual ~GameModeTarget();
    // Starts a task for an assignment; phase 0 on a press, 1 on a release.
    virtual void startMacroTask(const KeyAssignment& assignment, int phase) = 0;
    // Stops the running task and releases everything it holds.
    virtual void stopMacroOutput() = 0;
    // F1..F4 was released: mode -1 (default) or 0..2 (the game modes).
    virtual void switchMode(int mode) = 0;
};

// The decision for every stroke in game mode: mode keys, remapped keys and buttons start or
// stop macros and are swallowed; everything else goes back to the system unchanged. The
// virtual device's own input is never remapped. Used on the filter thread only.
class GameModeFilter {
public:
    static constexpr quint16 MouseFlag = 10;
    // Slots of the map's bit index: keys (make code, E0) below KeySlots, mouse button flags from there.
    static constexpr uint KeySlots = 2048;

    GameModeFilter(InputFilter* output, GameModeTarget* target);

    void handleStroke(const InputStroke& stroke, const KeyAssignments& assignments)
    {
        if (passesUnchanged(stroke, assignments))
            m_output->send(stroke);
        else
            decide(stroke, assignments);
    }
    // Inputs pressed whose release is awaited (or, for play type 4, whose loop runs).
    const QSet<uint>& activeInputs() const { return m_active; }

private:
    // The common case, decided inline: a key or mouse event of a known physical device that
    // the map does not name (the bit index says so) and that is no mode key. Anything else,
    // and the first stroke after a new map or hardware id, goes the long way.
    bool passesUnchanged(const InputStroke& stroke, const KeyAssignments& assignments) const
    {
        const int device = stroke.device;
        if (device < 1 || device > 20 || !assignments.isSharedWith(m_indexed)
            || !stroke.hardwareId.isSharedWith(m_hardwareIds[device]) || m_virtual[device])
            return false;
        if (device <= 10) {
            return (stroke.code < 59 || stroke.code > 62) && stroke.code < KeySlots / 2
                && !m_mapped.test((uint(stroke.code) << 1) | ((stroke.state & 0x02) ? 1u : 0u));
        }
        return stroke.state < KeySlots && !m_mapped.test(KeySlots + stroke.state)
            && !m_mapped.test(KeySlots + (stroke.state >> 1));
    }
    void decide(const InputStroke& stroke, const KeyAssignments& assignments);
    void handleKeyboard(const InputStroke& stroke, const KeyAssignments& assignments);
    void handleMouse(const InputStroke& stroke, const KeyAssignments& assignments);
    void handleInput(const KeyId& key, const KeyAssignment& assignment, bool release);
    bool fromVirtualDevice(const InputStroke& stroke);
    // Which inputs the map may name, rebuilt when another map comes: most strokes are not
    // mapped, and a bit test tells so without a hash lookup.
    void indexMap(const KeyAssignments& assignments);
    bool mayBeMapped(uint slot) const { return slot >= IndexSize || m_mapped.test(slot); }

    static constexpr uint IndexSize = 2 * KeySlots;
    InputFilter* m_output;
    KeyAssignments m_indexed; // the map m_mapped describes (a shared copy)
    std::bitset<IndexSize> m_mapped;
    // Per device number: the last hardware id seen and whether it is the virtual device's.
    QString m_hardwareIds[21];
    bool m_virtual[21] = {};
    GameModeTarget* m_target;
    QSet<uint> m_active;
};

// The hardware id of the virtual device contains this, in exactly these letters.
bool isVirtualDeviceId(const QString& hardwareId);
