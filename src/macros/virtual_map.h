#pragma once

#include "macros/key_assignment.h"

#include <QMutex>

#include <atomic>
#include <functional>
#include <optional>

// Names of the code table to HID usage texts ("A" -> "04"); empty when unknown.
using HidCodeLookup = std::function<QString(const QString& name)>;

// Bounds on a map text, so a huge or hostile text is refused before it costs much.
struct VirtualMapLimits {
    int maxTextBytes = 16 * 1024 * 1024;
    int maxKeys = 20000;
    int maxActions = 1000000; // in all assignments together
};

// Reads the page's virtual-device map text: every <key> child of <map> that has a child
// element becomes an assignment under (scancode, flag); a later key with the same pair wins.
// Nothing when the text has no <map> with children, does not parse or passes the limits.
std::optional<KeyAssignments> parseVirtualMap(
    const QString& text, const HidCodeLookup& lookup, const VirtualMapLimits& limits = {});

// The actions of one assignment text of the given type ("macro", "Keyboard", ...).
MacroActions parseAssignment(const QString& type, const QString& value, const HidCodeLookup& lookup);

// The map the game-mode filter works with. A new map is built aside and swapped in under a
// lock, so a reader never sees a half-loaded map; readers keep the map they took.
class VirtualMap {
public:
    explicit VirtualMap(HidCodeLookup lookup, VirtualMapLimits limits = {});

    // Replaces the map by the one text describes; on failure no remapping is left.
    bool loadVirtualMap(const QString& text);
    KeyAssignmentsPtr snapshot() const;
    // Counts the swaps: a reader keeps its snapshot until this changes (one atomic read per
    // stroke instead of a lock and a reference count).
    quint64 generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    HidCodeLookup m_lookup;
    VirtualMapLimits m_limits;
    mutable QMutex m_mutex;
    KeyAssignmentsPtr m_current;
    std::atomic<quint64> m_generation { 0 };
};
