#pragma once

#include "devices/device_map.h"
#include "keeper/device_backup.h"
#include "session/device_sessions.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

class DeviceNotifier;
class Notifier;
class SleepMonitor;

// Puts the wanted state back on devices that lost it: at start, when a device arrives,
// after the system resumed, and after a firmware update. Compares first and writes only
// the stretches that differ, each through the sessions' checked writer; never while a
// firmware update runs. A device that goes away in the middle is finished at its next
// arrival. Lives on the GUI thread.
class Keeper : public QObject {
    Q_OBJECT
public:
    struct Services {
        DeviceSessions* sessions = nullptr; // how devices are listed, read and written
        Notifier* notifier = nullptr; // may be null
        std::function<bool()> firmwareRunning; // may be empty
    };

    explicit Keeper(const Services& services, QObject* parent = nullptr);

    void addNotifier(DeviceNotifier* notifier);
    void addSleepMonitor(SleepMonitor* monitor);

    // A scan is waiting or running (the console waits for it before it ends).
    bool isBusy() const { return m_scanTimer.isActive() || m_scanning; }
    // A firmware update runs: nothing may be written to devices. Any thread.
    bool isFirmwareRunning() const { return m_services.firmwareRunning && m_services.firmwareRunning(); }
    // The operations re-apply and restore write through: the sessions' checked writer.
    DeviceOperations& writer() { return m_services.sessions->writer(); }
    DeviceReader& reader() { return m_services.sessions->reader(); }
    // The devices of the latest listing, by device key.
    const DeviceMap& present() const { return m_services.sessions->devices(); }
    // Lists the devices now (the key is a device key of that listing).
    void refreshPresent();
    // The identity the store knows a present device by; invalid for a key not present.
    DeviceIdentity storeIdentity(const QString& key) const;

    // Compares the device with its wanted state and writes what differs; the number of stretches
    // written, or -1 when it stopped (problem says why).
    int reapply(const QString& key, QString* problem = nullptr);
    // Writes what differs between the device and the backup (verified) and records it as wanted; the
    // number of stretches written, or -1 (problem says why). A device that goes away in the middle
    // keeps the restore pending, and it finishes at the device's next arrival.
    int restore(const QString& key, const DeviceBackup& backup, QString* problem = nullptr);

    // Sends every present device its kept lighting frame again, as after music lighting ended; how many
    // devices got one. A device with no kept frame is sent nothing.
    int restoreLighting();

public slots:
    // Every present device is set up again (resume, end of a firmware update, start).
    void reapplyAll();
    void onFirmwareUpdateEnded();

signals:
    void hostEvent(const QString& name, const QVariantList& args);
    // A firmware update ended (its full re-apply is scheduled).
    void firmwareUpdateEnded();

private:
    enum class Scope { Arrivals, All };
    void scheduleScan(Scope scope);
    void scan();
    // Finishes a restore left pending for the device; -1 on failure, 0 when there was none.
    int finishPendingRestore(const QString& key, QString* problem);
    // Writes the stretches in order, each verified; how many, or -1 (problem says why) at the first that
    // fails or when a firmware update starts.
    int writeStretches(const QString& key, const QVector<Stretch>& stretches, QString* problem);

    Services m_services;
    QTimer m_scanTimer;
    Scope m_scope = Scope::Arrivals;
    bool m_scanning = false;
    // Keys seen at the previous scan, and those whose re-apply did not finish.
    bool m_removedInBurst = false; // notifications since the last scan
    bool m_arrivedInBurst = false;
    QSet<QString> m_seen;
    QSet<QString> m_unfinished;
};
