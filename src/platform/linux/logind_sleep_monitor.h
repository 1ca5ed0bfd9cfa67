#pragma once

#include "platform/sleep_monitor.h"

// logind's PrepareForSleep signal on the system D-Bus: true before sleep, false after resume.
// Unavailable where there is no system bus (containers, the console in tests).
class LogindSleepMonitor : public SleepMonitor {
    Q_OBJECT
public:
    using SleepMonitor::SleepMonitor;

    bool start() override;
    void stop() override;
    bool isWatching() const override { return m_watching; }

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    bool m_watching = false;
};
