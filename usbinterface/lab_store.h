// One lab on disk: the lab file (what devices exist and whether they are
// plugged) and its state file (what they remember). Both are re-read when they
// change on disk, so another process (the lab tool, a second client) is seen
// on the next call. Not thread-safe: callers serialise.
#pragma once

#include "lab_model.h"
#include "lab_state.h"

#include <QString>

#include <functional>

class LabStore {
public:
    explicit LabStore(const QString& labPath);

    // "<lab>.state.json" for "<lab>.json", else "<lab>.state".
    static QString statePathFor(const QString& labPath);

    const QString& labPath() const { return m_labPath; }
    const QString& statePath() const { return m_statePath; }

    // Brings lab and state up to date with the files; false when the lab file is
    // missing or refused (see error()), in which case the lab is empty.
    bool refresh();
    const Lab& lab() const { return m_lab; }
    const LabState& state() const { return m_state; }
    const QString& error() const { return m_error; }

    // Read-modify-write under a lock shared with other processes: refreshes,
    // runs change, and writes the state file atomically when change returns true.
    // False when the lock or the write failed.
    bool modify(const std::function<bool(const Lab&, LabState&)>& change);

private:
    struct Signature {
        bool exists = false;
        quint64 device = 0, inode = 0, size = 0;
        qint64 mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const Signature& o) const;
        bool operator!=(const Signature& o) const { return !(*this == o); }
    };
    static Signature signatureOf(const QString& path);
    bool save();

    QString m_labPath;
    QString m_statePath;
    Lab m_lab;
    LabState m_state;
    QString m_error;
    Signature m_labSignature;
    Signature m_stateSignature;
    bool m_loaded = false;
};
