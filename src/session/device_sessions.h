#pragma once

#include "devices/device_access.h"
#include "devices/device_functions.h"
#include "devices/device_map.h"
#include "session/device_reader.h"
#include "session/device_store.h"
#include "session/verified_operations.h"
#include "session/write_counters.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

// One attached device as its session knows it: its entry in the device map and the identity its
// wanted state is stored under. A value: a later listing does not change one already taken.
struct DeviceSession {
    QString key;
    QJsonObject device; // the device object ("DevicePath", "Sn", "Version", ...)
    DeviceIdentity identity; // the store's identity of the device; valid for every listed device

    QString path() const { return device.value(QLatin1String("DevicePath")).toString(); }
};

// The one owner of device access in the process: the one handle on the device library, the one
// device map (replaced whole by every listing, whoever asks for it), the reader, the store of wanted
// states, and the checked, recording writer that every family writes through (page commands, the
// encoder, re-apply, restore, profiles). Nothing else loads the library or keeps a device map.
// The map, reader and writer may be used from any thread; refresh() from the GUI thread.
class DeviceSessions : public QObject, public DeviceAccess {
    Q_OBJECT
public:
    // storeFolder: where the wanted states live.
    DeviceSessions(const QString& libraryPath, const QString& storeFolder, QObject* parent = nullptr);
    ~DeviceSessions() override;

    // Lists the attached devices now; the listing replaces the device map.
    DeviceMapData refresh() override;
    // The session of a device of the latest listing; nothing for a key it does not hold.
    std::optional<DeviceSession> session(const QString& key) const;
    // The store identity of a device of the latest listing; invalid for a key it does not hold.
    DeviceIdentity storeIdentity(const QString& key) const;

    DeviceFunctions& library() override { return m_library; }
    const DeviceMap& devices() const override { return m_devices; }
    DeviceReader& reader() { return m_reader; }
    DeviceStore& store() { return m_store; }
    WriteCounters& counters() { return m_counters; }
    // Reads back and compares every write it can, records what holds as the device's wanted state.
    VerifiedOperations& writer() override { return m_writer; }

private:
    DeviceMap m_devices;
    DeviceFunctions m_library;
    LibraryDeviceReader m_reader;
    DeviceStore m_store;
    WriteCounters m_counters;
    VerifiedOperations m_writer;
};
