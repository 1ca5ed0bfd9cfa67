#pragma once

#include <QObject>

// Tells when the system goes to sleep and when it has woken up again, so that
// devices that lost their settings in between can be set up again.
class SleepMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SleepMonitor() override = default;

    // Starts watching; false when the source is unavailable (nothing will be reported).
    virtual bool start() = 0;
    // Stops watching; no signal is emitted afterwards.
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;

signals:
    void aboutToSleep();
    void resumed();
};
