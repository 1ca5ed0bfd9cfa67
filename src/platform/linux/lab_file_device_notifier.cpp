/*
 * Turns edits of the lab file into arrival and removal signals. start records the ids of plugged
 * devices and begins watching; each change report rereads the file, compares the new set with the
 * recorded one and emits one signal per id that appeared or vanished.
 */
#include "lab_file_device_notifier.h"

#include "platform/linux/lab_file.h"
#include "platform/linux/replaced_file_watcher.h"

#include <QJsonArray>

LabFileDeviceNotifier::LabFileDeviceNotifier(const QString& labPath, QObject* parent)
    : DeviceNotifier(parent)
    , m_watcher(new ReplacedFileWatcher(labPath, this))
{
    connect(m_watcher, &ReplacedFileWatcher::changed, this, &LabFileDeviceNotifier::check);
}

bool LabFileDeviceNotifier::start()
{
    if (m_watcher->isWatching())
        return true;
    // Recorded before watching, so the first change compares with the state at start rather than
    // with nothing.
    m_plugged = pluggedDevices();
    return m_watcher->start();
}

void LabFileDeviceNotifier::stop()
{
    m_watcher->stop();
}

bool LabFileDeviceNotifier::isWatching() const
{
    return m_watcher->isWatching();
}

// A device without a "plugged" member counts as plugged. An unreadable file gives an empty set, so
// the next check then reports every recorded device as removed.
QSet<QString> LabFileDeviceNotifier::pluggedDevices() const
{
    QSet<QString> plugged;
    const std::optional<QJsonObject> lab = readLabFile(m_watcher->path());
    if (!lab)
        return plugged;
    const QJsonArray devices = lab->value(QLatin1String("devices")).toArray();
    for (const QJsonValue& device : devices) {
        const QJsonObject o = device.toObject();
        if (o.value(QLatin1String("plugged")).toBool(true))
            plugged.insert(o.value(QLatin1String("id")).toString());
    }
    return plugged;
}

void LabFileDeviceNotifier::check()
{
    const QSet<QString> now = pluggedDevices();
    const QSet<QString> before = m_plugged;
    m_plugged = now;
    // Two ids unplugged in one edit emit Removal twice; the signal carries no id.
    for (const QString& id : before) {
        if (!now.contains(id))
            emit devicesChanged(Removal);
    }
    for (const QString& id : now) {
        if (!before.contains(id))
            emit devicesChanged(Arrival);
    }
}
