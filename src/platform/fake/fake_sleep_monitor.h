/*
 * Emits sleep and resume only when a test asks and only between start and stop; start always
 * succeeds.
 */
#pragma once

#include "platform/sleep_monitor.h"

// Sleep and resume on demand, reported only while started.
class FakeSleepMonitor : public SleepMonitor {
    Q_OBJECT
public:
    using SleepMonitor::SleepMonitor;

    bool start() override
    {
        m_watching = true;
        return true;
    }
    void stop() override { m_watching = false; }
    bool isWatching() const override { return m_watching; }

    // While not watching this does nothing, and no signal is kept for later.
    void sleep()
    {
        if (m_watching)
            emit aboutToSleep();
    }
    void resume()
    {
        if (m_watching)
            emit resumed();
    }

private:
    bool m_watching = false;
};
