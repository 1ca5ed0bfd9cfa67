#include "keeper/keeper.h"

#include "keeper/device_diff.h"
#include "session/device_store.h"
#include "platform/device_notifier.h"
#include "platform/notifier.h"
#include "platform/sleep_monitor.h"

#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>

Keeper::Keeper(const Services& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    m_scanTimer.setSingleShot(true);
    connect(&m_scanTimer, &QTimer::timeout, this, &Keeper::scan);
    // Devices attached before we started may have lost their settings while we were not running.
    scheduleScan(Scope::All);
}

void Keeper::addNotifier(DeviceNotifier* notifier)
{
    connect(notifier, &DeviceNotifier::devicesChanged, this, [this](int kind) {
        // Counted, not sampled: a device that resets itself leaves and comes back within one burst, and the
        // listing at the scan shows it present as before. A removal in the burst makes every device there an
        // arrival (the notifications do not say which one it was).
        if (kind == DeviceNotifier::Arrival) {
            m_arrivedInBurst = true;
            scheduleScan(Scope::Arrivals);
        } else {
            m_removedInBurst = true;
            scheduleScan(m_scope); // a removal alone only updates who is present
        }
    });
}

void Keeper::addSleepMonitor(SleepMonitor* monitor)
{
    connect(monitor, &SleepMonitor::resumed, this, &Keeper::reapplyAll);
}

void Keeper::reapplyAll()
{
    scheduleScan(Scope::All);
}

void Keeper::onFirmwareUpdateEnded()
{
    scheduleScan(Scope::All);
    emit firmwareUpdateEnded();
}

void Keeper::scheduleScan(Scope scope)
{
    if (scope == Scope::All)
        m_scope = Scope::All;
    // Notifications come in bursts (several interfaces of one device): one scan serves them all.
    m_scanTimer.start(50);
}

void Keeper::refreshPresent()
{
    m_services.sessions->refresh();
}

void Keeper::scan()
{
    if (isFirmwareRunning()) {
        // The update's end brings a full scan.
        m_scope = Scope::All;
        return;
    }
    m_scanning = true;
    const bool replugged = m_removedInBurst && m_arrivedInBurst;
    m_removedInBurst = m_arrivedInBurst = false;
    const Scope scope = replugged ? Scope::All : m_scope;
    m_scope = Scope::Arrivals;
    const DeviceMapData devices = m_services.sessions->refresh();
    QStringList reapplied;
    QSet<QString> seen;
    for (const DeviceInfo& device : devices) {
        const QString key = device.key().toString();
        seen.insert(key);
        const bool arrived = !m_seen.contains(key) || m_unfinished.contains(key);
        if (scope == Scope::Arrivals && !arrived)
            continue;
        QString problem;
        const int restored = finishPendingRestore(key, &problem);
        const int written = restored < 0 ? -1 : restored + reapply(key, &problem);
        if (written < 0) {
            qWarning().noquote() << "settings of" << key << "not re-applied:" << problem;
            m_unfinished.insert(key);
            continue;
        }
        m_unfinished.remove(key);
        if (written > 0) {
            reapplied.append(key);
            emit hostEvent(QStringLiteral("DeviceReapplied"), QVariantList { key, written });
        }
    }
    // A device that went away and has not finished keeps its place in the unfinished list.
    m_seen = seen;
    m_scanning = false;
    if (!reapplied.isEmpty() && m_services.notifier)
        m_services.notifier->showMessage(QStringLiteral("tessavine"),
            QStringLiteral("Settings restored on %1").arg(reapplied.join(QStringLiteral(", "))));
}

namespace {

int failReapply(QString* problem, const QString& why)
{
    if (problem)
        *problem = why;
    return -1;
}

} // namespace

DeviceIdentity Keeper::storeIdentity(const QString& key) const
{
    return m_services.sessions->storeIdentity(key);
}

int Keeper::writeStretches(const QString& key, const QVector<Stretch>& stretches, QString* problem)
{
    int written = 0;
    for (const Stretch& stretch : stretches) {
        if (isFirmwareRunning())
            return failReapply(problem, QStringLiteral("a firmware update started"));
        if (!writeStretch(writer(), key, stretch))
            return failReapply(problem,
                Stretch::regionName(stretch.region)
                    + QStringLiteral(" 0x%1 could not be written").arg(stretch.offset, 0, 16));
        ++written;
    }
    return written;
}

int Keeper::reapply(const QString& key, QString* problem)
{
    DeviceStore& store = m_services.sessions->store();
    QMutexLocker lock(&store.writeLock());
    const DeviceIdentity identity = storeIdentity(key);
    if (!identity.isValid())
        return 0;
    QString error;
    auto wanted = store.load(identity, &error);
    if (!wanted)
        return failReapply(problem, error);
    if (wanted->isEmpty())
        return 0;
    const DeviceDiff diff = compareWithDevice(*wanted, reader(), key);
    if (!diff.complete())
        return failReapply(problem, diff.problem);
    const int written = writeStretches(key, diff.stretches, problem);
    if (written < 0)
        return -1;
    // Lighting cannot be read back and devices forget it: it is sent again every time (as it is
    // wanted already, past the writer that would record it once more).
    if (!wanted->lighting.isEmpty())
        m_services.sessions->library().NotifyRgb(key, wanted->lighting);
    if (wanted->lastSeen.isValid() && wanted->lastSeen < QDateTime::currentDateTimeUtc().addDays(-1)) {
        store.update(identity, [](WantedState& state) { state.lastSeen = QDateTime::currentDateTimeUtc(); });
    }
    return written;
}

int Keeper::restoreLighting()
{
    if (isFirmwareRunning())
        return 0;
    DeviceStore& store = m_services.sessions->store();
    QMutexLocker lock(&store.writeLock());
    int sent = 0;
    for (const QString& key : m_services.sessions->refresh().keys()) {
        const DeviceIdentity identity = storeIdentity(key);
        if (!identity.isValid())
            continue;
        QString error;
        const auto wanted = store.load(identity, &error);
        if (wanted && !wanted->lighting.isEmpty() && m_services.sessions->library().NotifyRgb(key, wanted->lighting))
            ++sent;
    }
    return sent;
}

int Keeper::finishPendingRestore(const QString& key, QString* problem)
{
    DeviceStore& store = m_services.sessions->store();
    const DeviceIdentity identity = storeIdentity(key);
    const QByteArray pending = identity.isValid() ? store.pendingRestore(identity) : QByteArray();
    if (pending.isEmpty())
        return 0;
    QString error;
    const auto backup = DeviceBackup::fromFile(pending, &error);
    if (!backup) {
        store.clearPendingRestore(identity);
        qWarning().noquote() << "pending restore of" << key << "dropped:" << error;
        return 0;
    }
    const int restored = restore(key, *backup, problem);
    // The device is here and the restore still cannot apply (another model's backup, another memory size, a
    // write it refuses): it never will. Dropped, so that what is wanted is written back, now and at every start.
    if (restored < 0 && !isFirmwareRunning() && reader().readSerial(key)) {
        store.clearPendingRestore(identity);
        qWarning().noquote() << "pending restore of" << key << "dropped:" << (problem ? *problem : QString());
        return 0;
    }
    return restored;
}

int Keeper::restore(const QString& key, const DeviceBackup& backup, QString* problem)
{
    DeviceStore& store = m_services.sessions->store();
    QMutexLocker lock(&store.writeLock());
    const DeviceIdentity identity = storeIdentity(key);
    if (!identity.isValid())
        return failReapply(problem, QStringLiteral("no device ") + key);
    if (backup.identity.model != identity.model)
        return failReapply(
            problem, QStringLiteral("the backup is of a %1, not of a %2").arg(backup.identity.model, identity.model));
    QString error;
    const auto current = readDeviceBackup(reader(), key, identity, &error);
    if (!current)
        return failReapply(problem, error);
    if (current->memory.size() != backup.memory.size())
        return failReapply(problem,
            QStringLiteral("the backup holds %1 bytes of memory, the device %2")
                .arg(backup.memory.size())
                .arg(current->memory.size()));
    const QVector<Stretch> stretches = backupDifferences(backup, *current);
    store.savePendingRestore(identity, backup.toFile());
    const int written = writeStretches(key, stretches, problem);
    if (written < 0) {
        // A device that is there and refuses a write: no retrying later. One that went away, or a firmware
        // update that started, leaves the restore pending.
        if (!isFirmwareRunning() && reader().readSerial(key))
            store.clearPendingRestore(identity);
        return -1;
    }
    store.update(identity, [&](WantedState& state) {
        for (const Stretch& stretch : stretches) {
            if (stretch.region == Stretch::Region::Property)
                state.properties.insert(int(stretch.offset), stretch.wanted);
            else
                state.recordMemory(stretch.offset, stretch.wanted);
        }
        state.lastSeen = QDateTime::currentDateTimeUtc();
    });
    store.clearPendingRestore(identity);
    return written;
}
