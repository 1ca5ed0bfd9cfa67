#pragma once

#include "platform/device_notifier.h"

#include <QSet>
#include <QString>

class ReplacedFileWatcher;

// Plugging and unplugging in a device lab: watches the lab file and reports
// each device whose "plugged" state changed (a device added plugged counts as an
// arrival, one removed while plugged as a removal).
class LabFileDeviceNotifier : public DeviceNotifier {
    Q_OBJECT
public:
    explicit LabFileDeviceNotifier(const QString& labPath, QObject* parent = nullptr);

    bool start() override;
    void stop() override;
    bool isWatching() const override;

private:
    void check();
    QSet<QString> pluggedDevices() const;

    ReplacedFileWatcher* m_watcher;
    QSet<QString> m_plugged;
};
