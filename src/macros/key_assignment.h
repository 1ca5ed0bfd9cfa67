#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

// One executor action: (kind, value), for example ("KeybroadDown", "04").
using MacroAction = QPair<QString, QString>;
using MacroActions = QVector<MacroAction>;

// The input a remapping belongs to: a key's make code with its E0 flag (0 or 1), or a mouse
// button's down code with the flag 10.
struct KeyId {
    quint16 scancode = 0;
    quint16 flag = 0;
    bool operator==(const KeyId& other) const { return scancode == other.scancode && flag == other.flag; }
};

inline uint qHash(const KeyId& id, uint seed = 0)
{
    return ::qHash((uint(id.scancode) << 16) | id.flag, seed);
}

// What a remapped input plays. Play types: 1 click, 2 press and release, 3 while held,
// 4 from one click to the next.
struct KeyAssignment {
    int playType = 0;
    int playCount = 0;
    int playDelay = 0; // milliseconds after every run
    int reserved = 0;
    MacroActions actions;
    bool operator==(const KeyAssignment& other) const
    {
        return playType == other.playType && playCount == other.playCount && playDelay == other.playDelay
            && reserved == other.reserved && actions == other.actions;
    }
};

using KeyAssignments = QHash<KeyId, KeyAssignment>;
// A loaded map is never changed; readers hold it as long as they need it.
using KeyAssignmentsPtr = std::shared_ptr<const KeyAssignments>;
