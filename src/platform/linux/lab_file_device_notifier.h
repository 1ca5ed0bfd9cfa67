#pragma once

#include "platform/device_notifier.h"

#include <QSet>
#include <QString>

class QFileSystemWatcher;

// Plugging and unplugging in a device lab: watches the lab file and reports
// each device whose "plugged" state changed (a device added plugged counts as an
// arrival, one removed while plugged as a removal).
class LabFileDeviceNotifier : public DeviceNotifier {
    Q_OBJECT
public:
    explicit LabFileDeviceNotifier(const QString& labPath, QObject* parent = nullptr);

    bool start() override;
    void stop() override;
    bool isWatching() const override { return m_watcher != nullptr; }

private:
    void check();
    QSet<QString> pluggedDevices() const;

    QString m_labPath;
    QFileSystemWatcher* m_watcher = nullptr;
    QSet<QString> m_plugged;
};
