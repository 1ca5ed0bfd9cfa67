#pragma once

#include "platform/device_notifier.h"

struct udev;
struct udev_monitor;
class QSocketNotifier;

// Kernel device events from libudev: an added hidraw node or USB device is an
// arrival, a removed one a removal.
class UdevDeviceNotifier : public DeviceNotifier {
    Q_OBJECT
public:
    explicit UdevDeviceNotifier(QObject* parent = nullptr);
    ~UdevDeviceNotifier() override;

    bool start() override;
    void stop() override;
    bool isWatching() const override { return m_monitor != nullptr; }

private:
    void receive();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};
