#pragma once

#include "session/wanted_state.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// The wanted state of every device seen, one readable JSON file per device
// ("<model>@<serial>.json") in one folder. Writes are atomic; a file that does
// not parse is never overwritten (it is moved aside to "<name>.bad" first).
// Thread-safe: the encoder thread records assignments while the GUI thread reads; and safe between
// processes on one folder: a change (update, prune) holds the folder's lock from its read to its write.
class DeviceStore {
public:
    explicit DeviceStore(const QString& folder);

    QString folder() const { return m_folder; }
    QString filePath(const DeviceIdentity& identity) const;
    static QString fileName(const DeviceIdentity& identity);

    // The identity whose file belongs to a device reporting this model and serial: the file of that
    // serial, else the file whose written serial number is that serial (the device was renamed).
    DeviceIdentity resolve(const DeviceIdentity& reported) const;
    // The stored state; an empty state when there is no file; nothing (with error) when the file is
    // refused (corrupt, truncated, newer schema, hostile values).
    std::optional<WantedState> load(const DeviceIdentity& identity, QString* error = nullptr) const;
    // Loads (a refused file moved aside, then starting empty), applies change and saves atomically.
    // False when the file could not be written.
    bool update(const DeviceIdentity& identity, const std::function<void(WantedState&)>& change);
    bool save(const WantedState& state);
    // A restore that has not finished (the device went away): the backup file's bytes, kept beside the
    // device's file as "<name>.restore" until the restore completes.
    bool savePendingRestore(const DeviceIdentity& identity, const QByteArray& backupFile);
    QByteArray pendingRestore(const DeviceIdentity& identity) const;
    void clearPendingRestore(const DeviceIdentity& identity);
    // Held around a device write and its recording, and around a whole re-apply or restore, so that
    // a re-apply never compares against a write whose recording is still to come.
    QRecursiveMutex& writeLock() { return m_writeLock; }
    // Removes the files (with a pending restore) of devices not seen since before, except those of keep
    // (the devices present now); the identities whose files went.
    QVector<DeviceIdentity> prune(const QDateTime& before, const QVector<DeviceIdentity>& keep = {});

private:
    std::optional<WantedState> loadLocked(const DeviceIdentity& identity, QString* error) const;
    bool saveLocked(const WantedState& state);

    QString m_folder;
    mutable QMutex m_mutex;
    QRecursiveMutex m_writeLock;
};
