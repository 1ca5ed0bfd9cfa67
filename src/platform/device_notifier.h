#pragma once

#include <QObject>

// Tells that devices came or went; the listing itself is asked for separately.
class DeviceNotifier : public QObject {
    Q_OBJECT
public:
    enum Change { Removal = 1, Arrival = 2 };

    using QObject::QObject;
    ~DeviceNotifier() override = default;

    // Starts watching; false when the source is unavailable (nothing will be reported).
    virtual bool start() = 0;
    // Stops watching; no signal is emitted afterwards.
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;

signals:
    // kind is Arrival (2) or Removal (1).
    void devicesChanged(int kind);
};
