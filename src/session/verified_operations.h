#pragma once

#include "devices/device_operations.h"
#include "session/lighting_settle.h"
#include "session/write_counters.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QObject>
#include <QTimer>

#include <memory>

class DeviceMap;
class DeviceReader;
class DeviceStore;

// The device operations every setting is written through: each memory, property and
// serial write is read back and compared (one retry, then failure; a value the library
// cannot read back leaves the write's own result standing), and each write that holds
// is recorded in the store as the device's wanted state (a write that cannot be
// recorded fails). Lighting frames
// cannot be read back; a static one is recorded once it has settled. After a reset
// the recorded state drops whatever the device no longer holds.
// Called from the encoder and GUI threads; lives on the GUI thread (its settle timer).
class VerifiedOperations : public QObject, public DeviceOperations {
    Q_OBJECT
public:
    // store may be null: writes are verified, nothing is recorded.
    VerifiedOperations(DeviceOperations& inner, DeviceReader& reader, const DeviceMap& devices, DeviceStore* store,
        WriteCounters& counters, QObject* parent = nullptr);

    bool ResetDevice(const QString& key) override;
    bool ResetButtonData(const QString& key) override;
    bool IsRegionBlank(const QString& key, const QString& address, const QString& size) override;
    bool ClearRegion(const QString& key, const QString& address, const QString& size) override;
    bool WriteRegion(const QString& key, const QString& address, const QString& size, const QString& bytes) override;
    bool WriteProperty(
        const QString& key, const QString& property, const QString& bytes, const QString& count) override;
    bool WriteDeviceProperty(
        const QString& key, const QString& property, const QString& text, const QString& unused) override;
    bool NotifyRgb(const QString& key, const QByteArray& frame) override;
    bool NotifyRgbSetting(const QString& key, const QByteArray& frame) override;

    // Records the pending static lighting frames now instead of waiting (shutdown, tests).
    void flushLighting();
    // A lighting frame waits to settle (the console waits for it before it ends).
    bool hasPendingLighting() const { return !m_lighting.isEmpty(); }

signals:
    // A wanted state changed (recorded write or reset); for the pages and re-apply.
    void storeChanged(const QString& key);

private:
    bool writeMemory(const QString& key, quint32 address, const QByteArray& bytes, const std::function<bool()>& write);
    // The store's write lock while a recorded write runs; nothing when nothing is recorded.
    std::unique_ptr<QMutexLocker> writeLock();
    // Records a write that held; false when the store cannot be written (counted and logged as failed).
    bool record(const QString& key, const std::function<void(WantedState&)>& change);
    void reconcile(const QString& key);
    void onLightingSent(const QString& key, const QByteArray& frame);
    void keepLighting(const QString& key, const QByteArray& frame);
    void recordSettledLighting(qint64 nowMs);

    DeviceOperations& m_inner;
    DeviceReader& m_reader;
    const DeviceMap& m_devices;
    DeviceStore* m_store;
    WriteCounters& m_counters;
    LightingSettle m_lighting;
    QTimer m_settleTimer;
    QElapsedTimer m_clock;
};
