/*
 * Owns and wires device access. The members are built in their declaration order (map, library,
 * reader, store, counters, writer), so each one exists before the members that take references to
 * it. refresh() replaces the map with a new listing, and session() and storeIdentity() read that
 * map.
 */
#include "session/device_sessions.h"

DeviceSessions::DeviceSessions(const QString& libraryPath, const QString& storeFolder, QObject* parent)
    : QObject(parent)
    , m_library(libraryPath, &m_devices)
    , m_reader(m_library, &m_devices)
    , m_store(storeFolder)
    , m_writer(m_library, m_reader, m_devices, &m_store, m_counters)
{
}

// Runs before any member is destroyed, so the writer and store are still alive for the flush.
DeviceSessions::~DeviceSessions()
{
    // Static lighting still settling is recorded rather than lost.
    m_writer.flushLighting();
}

DeviceMapData DeviceSessions::refresh()
{
    DeviceMapData listed = m_library.ListDevices();
    m_devices.replace(listed);
    return listed;
}

std::optional<DeviceSession> DeviceSessions::session(const QString& key) const
{
    const QJsonObject device = m_devices.find(key);
    // An identity that is invalid for the entry, including a key the map lacks, gives nothing;
    // otherwise resolve may pick a file under another serial.
    const DeviceIdentity reported = DeviceIdentity::fromDevice(device);
    if (!reported.isValid())
        return std::nullopt;
    return DeviceSession { key, device, m_store.resolve(reported) };
}

DeviceIdentity DeviceSessions::storeIdentity(const QString& key) const
{
    const DeviceIdentity reported = DeviceIdentity::fromDevice(m_devices.find(key));
    return reported.isValid() ? m_store.resolve(reported) : reported;
}
