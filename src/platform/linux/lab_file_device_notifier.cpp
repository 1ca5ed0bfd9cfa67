#include "lab_file_device_notifier.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

LabFileDeviceNotifier::LabFileDeviceNotifier(const QString& labPath, QObject* parent)
    : DeviceNotifier(parent)
    , m_labPath(QFileInfo(labPath).absoluteFilePath())
{
}

bool LabFileDeviceNotifier::start()
{
    if (m_watcher)
        return true;
    if (!QFileInfo::exists(m_labPath))
        return false;
    m_plugged = pluggedDevices();
    m_watcher = new QFileSystemWatcher(this);
    // The folder too: the lab tool replaces the file, which drops it from a file watch.
    m_watcher->addPath(m_labPath);
    m_watcher->addPath(QFileInfo(m_labPath).absolutePath());
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &LabFileDeviceNotifier::check);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &LabFileDeviceNotifier::check);
    return true;
}

void LabFileDeviceNotifier::stop()
{
    delete m_watcher;
    m_watcher = nullptr;
}

QSet<QString> LabFileDeviceNotifier::pluggedDevices() const
{
    QSet<QString> plugged;
    QFile file(m_labPath);
    if (!file.open(QIODevice::ReadOnly))
        return plugged;
    const QJsonArray devices
        = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("devices")).toArray();
    for (const QJsonValue& device : devices) {
        const QJsonObject o = device.toObject();
        if (o.value(QLatin1String("plugged")).toBool(true))
            plugged.insert(o.value(QLatin1String("id")).toString());
    }
    return plugged;
}

void LabFileDeviceNotifier::check()
{
    if (!m_watcher)
        return;
    if (!m_watcher->files().contains(m_labPath) && QFileInfo::exists(m_labPath))
        m_watcher->addPath(m_labPath);
    const QSet<QString> now = pluggedDevices();
    const QSet<QString> before = m_plugged;
    m_plugged = now;
    for (const QString& id : before) {
        if (!now.contains(id))
            emit devicesChanged(Removal);
    }
    for (const QString& id : now) {
        if (!before.contains(id))
            emit devicesChanged(Arrival);
    }
}
