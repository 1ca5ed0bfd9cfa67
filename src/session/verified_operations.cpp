/*
 * Wraps another DeviceOperations so that memory, property and serial writes go through
 * verifiedWrite. Once a write holds, record puts it into the store, under the store's write lock.
 * Resets pass straight through, and reconcile then prunes the recorded values the device no longer
 * reads back. Frames from NotifyRgb are handed to this object's thread and fed to a
 * LightingSettle, and a single-shot timer drains the settled ones into the store. NotifyRgbSetting
 * records its frame at once and drops any preview still settling. Without a store, writes are
 * verified but nothing is recorded.
 */
#include "session/verified_operations.h"

#include "devices/device_map.h"
#include "devices/device_text.h"
#include "session/device_reader.h"
#include "session/device_store.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QMetaObject>

VerifiedOperations::VerifiedOperations(DeviceOperations& inner, DeviceReader& reader, const DeviceMap& devices,
    DeviceStore* store, WriteCounters& counters, QObject* parent)
    : QObject(parent)
    , m_inner(inner)
    , m_reader(reader)
    , m_devices(devices)
    , m_store(store)
    , m_counters(counters)
{
    // The clock gives the millisecond times that LightingSettle compares, so offer and takeSettled
    // measure from the same start.
    m_clock.start();
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] { recordSettledLighting(m_clock.elapsed()); });
}

std::unique_ptr<QMutexLocker> VerifiedOperations::writeLock()
{
    // The returned locker holds the lock until the caller's scope ends, covering the write, its
    // read-backs and the record.
    return m_store ? std::make_unique<QMutexLocker>(&m_store->writeLock()) : nullptr;
}

namespace {

// A value read back against the one written. An empty property is what a library answers when it
// cannot read properties at all, so after a write of something it tells nothing.
template <typename T> ReadBack compare(const std::optional<T>& now, const T& written)
{
    // For example, a property written as 01,02 that reads back empty gives Unreadable rather than
    // Different, while an empty write read back empty gives Same.
    if (!now || (now->isEmpty() && !written.isEmpty()))
        return ReadBack::Unreadable;
    return *now == written ? ReadBack::Same : ReadBack::Different;
}

} // namespace

bool VerifiedOperations::record(const QString& key, const std::function<void(WantedState&)>& change)
{
    if (!m_store)
        return true;
    // A device whose map entry has no model yields an invalid identity, and the write is then
    // acknowledged without being stored.
    const DeviceIdentity reported = DeviceIdentity::fromDevice(m_devices.find(key));
    if (!reported.isValid())
        return true;
    const bool recorded = m_store->update(m_store->resolve(reported), [&](WantedState& state) {
        change(state);
        state.lastSeen = QDateTime::currentDateTimeUtc();
    });
    if (!recorded) {
        // The device holds it, but it would not come back after a replug: not a write to acknowledge.
        ++m_counters.failed;
        m_counters.note(QStringLiteral("of ") + key + QStringLiteral(" written but not recorded: the device store "
                                                                     "cannot be written in ") + m_store->folder());
        return false;
    }
    emit storeChanged(key);
    return true;
}

bool VerifiedOperations::ResetDevice(const QString& key)
{
    // The lock spans both the reset and reconcile's read-backs, so no recorded write can slip in
    // between them.
    const auto lock = writeLock();
    const bool ok = m_inner.ResetDevice(key);
    if (ok)
        reconcile(key);
    return ok;
}

bool VerifiedOperations::ResetButtonData(const QString& key)
{
    const auto lock = writeLock();
    const bool ok = m_inner.ResetButtonData(key);
    if (ok)
        reconcile(key);
    return ok;
}

void VerifiedOperations::reconcile(const QString& key)
{
    // What a reset restores is the device's business; the wanted state keeps only what still holds.
    record(key, [&](WantedState& state) {
        // Each recorded property stays only if reading it now returns the same bytes; one that
        // cannot be read is dropped too.
        for (auto it = state.properties.begin(); it != state.properties.end();) {
            const auto now = m_reader.readProperty(key, it.key());
            it = (now && *now == it.value()) ? std::next(it) : state.properties.erase(it);
        }
        for (auto it = state.memory.begin(); it != state.memory.end();) {
            // Each region is read at its recorded length and kept only when every byte matches.
            const auto now = m_reader.readMemory(key, it.key(), it.value().size());
            it = (now && *now == it.value()) ? std::next(it) : state.memory.erase(it);
        }
        // A serial that reads back differently, or not at all, is forgotten.
        if (state.serial && m_reader.readSerial(key) != state.serial)
            state.serial.reset();
    });
}

bool VerifiedOperations::IsRegionBlank(const QString& key, const QString& address, const QString& size)
{
    return m_inner.IsRegionBlank(key, address, size);
}

bool VerifiedOperations::writeMemory(
    const QString& key, quint32 address, const QByteArray& bytes, const std::function<bool()>& write)
{
    const auto lock = writeLock();
    // An address of 0x1F0 with 16 bytes gives the log label "memory 1f0+16".
    const QString what = QStringLiteral("memory %1+%2").arg(address, 0, 16).arg(bytes.size());
    const bool ok = verifiedWrite(
        m_counters, what, write, [&] { return compare(m_reader.readMemory(key, address, bytes.size()), bytes); });
    // A verified write that the store then refuses still returns false.
    return ok && record(key, [&](WantedState& state) { state.recordMemory(address, bytes); });
}

bool VerifiedOperations::ClearRegion(const QString& key, const QString& address, const QString& size)
{
    const int n = devicetext::decimal(size);
    // A size outside 1 to MaxValueSize (e.g. "4096") goes straight through, unverified and
    // unrecorded.
    if (n <= 0 || n > WantedState::MaxValueSize)
        return m_inner.ClearRegion(key, address, size);
    return writeMemory(key, devicetext::address(address), QByteArray(n, '\0'),
        [&] { return m_inner.ClearRegion(key, address, size); });
}

bool VerifiedOperations::WriteRegion(const QString& key, const QString& address, const QString& size, const QString& bytes)
{
    const int n = devicetext::decimal(size);
    const auto data = devicetext::byteList(bytes, n);
    // When the byte text cannot be read as data, or the size is out of range, the write goes
    // through unverified and unrecorded.
    if (!data || n <= 0 || n > WantedState::MaxValueSize)
        return m_inner.WriteRegion(key, address, size, bytes);
    return writeMemory(
        key, devicetext::address(address), *data, [&] { return m_inner.WriteRegion(key, address, size, bytes); });
}

bool VerifiedOperations::WriteProperty(
    const QString& key, const QString& property, const QString& bytes, const QString& count)
{
    const auto lock = writeLock();
    const int n = devicetext::decimal(count);
    const auto data = devicetext::byteList(bytes, n);
    // A write the operations refuse before it reaches the device needs no read-back.
    if (!data || n > WantedState::MaxValueSize)
        return m_inner.WriteProperty(key, property, bytes, count);
    // Only the low eight bits of the property number are kept, so "259" is read back and recorded
    // as property 3.
    const int number = devicetext::decimal(property) & 0xFF;
    const bool ok = verifiedWrite(m_counters, QStringLiteral("property %1").arg(number),
        [&] { return m_inner.WriteProperty(key, property, bytes, count); },
        [&] { return compare(m_reader.readProperty(key, number), *data); });
    return ok && record(key, [&](WantedState& state) { state.properties.insert(number, *data); });
}

bool VerifiedOperations::WriteDeviceProperty(
    const QString& key, const QString& property, const QString& text, const QString& unused)
{
    const int number = devicetext::decimal(property) & 0xFF;
    // Only the serial number (property 3) can be read back: the device listing reports it.
    if (number != 3)
        return m_inner.WriteDeviceProperty(key, property, text, unused);
    // The read-back is compared with the first 14 UTF-8 bytes of the text, while the store keeps
    // the full text.
    const QString expected = QString::fromUtf8(text.toUtf8().left(14));
    const auto lock = writeLock();
    const bool ok = verifiedWrite(m_counters, QStringLiteral("serial number"),
        [&] { return m_inner.WriteDeviceProperty(key, property, text, unused); },
        [&] { return compare(m_reader.readSerial(key), expected); });
    return ok && record(key, [&](WantedState& state) { state.serial = text; });
}

bool VerifiedOperations::NotifyRgb(const QString& key, const QByteArray& frame)
{
    // invokeMethod runs the lambda on this object's thread, so LightingSettle and the timer are
    // touched only there.
    const bool ok = m_inner.NotifyRgb(key, frame);
    if (ok && m_store)
        QMetaObject::invokeMethod(this, [this, key, frame] { onLightingSent(key, frame); });
    return ok;
}

bool VerifiedOperations::NotifyRgbSetting(const QString& key, const QByteArray& frame)
{
    const bool ok = m_inner.NotifyRgb(key, frame);
    if (ok && m_store)
        QMetaObject::invokeMethod(this, [this, key, frame] { keepLighting(key, frame); });
    return ok;
}

void VerifiedOperations::keepLighting(const QString& key, const QByteArray& frame)
{
    const DeviceIdentity reported = DeviceIdentity::fromDevice(m_devices.find(key));
    if (!reported.isValid() || frame.size() > WantedState::LightingFrameSize)
        return;
    const DeviceIdentity identity = m_store->resolve(reported);
    // A preview still settling is older than the frame set now.
    m_lighting.forget(identity);
    // Shorter frames are padded with zeros to 1024 bytes; a 3-byte frame is kept as those 3 bytes
    // followed by 1021 zeros.
    const QByteArray kept = frame.leftJustified(WantedState::LightingFrameSize, '\0');
    record(key, [&](WantedState& state) { state.lighting = kept; });
}

void VerifiedOperations::onLightingSent(const QString& key, const QByteArray& frame)
{
    const DeviceIdentity reported = DeviceIdentity::fromDevice(m_devices.find(key));
    if (!reported.isValid() || frame.size() > WantedState::LightingFrameSize)
        return;
    m_lighting.offer(m_store->resolve(reported), frame.leftJustified(WantedState::LightingFrameSize, '\0'),
        m_clock.elapsed());
    // Each frame restarts the timer, which fires 50 ms after the quiet interval would end, so the
    // last frame of a burst is already quiet when takeSettled runs.
    m_settleTimer.start(int(LightingSettle::QuietMs) + 50);
}

void VerifiedOperations::flushLighting()
{
    // Moving the clock forward by QuietMs makes every pending device quiet at once; the ones still
    // streaming are discarded all the same.
    recordSettledLighting(m_clock.elapsed() + LightingSettle::QuietMs);
}

void VerifiedOperations::recordSettledLighting(qint64 nowMs)
{
    for (const auto& settled : m_lighting.takeSettled(nowMs)) {
        // Settled frames are stored directly rather than through record, so no storeChanged signal
        // is emitted for them.
        m_store->update(settled.first, [&](WantedState& state) {
            state.lighting = settled.second;
            state.lastSeen = QDateTime::currentDateTimeUtc();
        });
    }
    // Devices still streaming, or not yet quiet, keep the timer running and are checked again each
    // second.
    if (!m_lighting.isEmpty())
        m_settleTimer.start(int(LightingSettle::QuietMs));
}
