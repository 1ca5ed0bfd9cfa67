#pragma once

#include "platform/device_notifier.h"

// Device changes on demand: plug() and unplug() report as a real notifier
// would, but only while started.
class FakeDeviceNotifier : public DeviceNotifier {
    Q_OBJECT
public:
    using DeviceNotifier::DeviceNotifier;

    bool start() override;
    void stop() override;
    bool isWatching() const override { return m_watching; }

    void plug();
    void unplug();

private:
    bool m_watching = false;
};
