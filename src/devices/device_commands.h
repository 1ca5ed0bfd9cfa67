#pragma once

#include "commands/command_dispatcher.h"
#include "devices/device_access.h"
#include "platform/sleeper.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>

class DeviceNotifier;
class QThread;

// The page commands on devices: "GetDevicesList", "RestDevice",
// "RestButtonData", "ExecuteUpdateFirmware". Devices are listed, reset and
// updated through the device access it is given; host events for the page come
// out as hostEvent ("DevicesChanged" with the change kind, "RefreshUpdateState"
// with the update's progress text).
class DeviceCommands : public QObject {
    Q_OBJECT
public:
    // access is not owned and outlives this object.
    DeviceCommands(DeviceAccess& access, std::shared_ptr<Sleeper> sleeper, QObject* parent = nullptr);
    ~DeviceCommands() override;

    // Device-change notifications become "DevicesChanged" events, except while
    // a firmware update runs. The notifier is not owned.
    void addNotifier(DeviceNotifier* notifier);
    bool updatingFirmware() const { return m_updatingFirmware.load(); }
    // Called on this thread once an update counts as running and before it starts: waits until device writes
    // made elsewhere (which stop when they see the update running) have ended. May be empty.
    void setWaitForDeviceWrites(std::function<void()> wait) { m_waitForDeviceWrites = std::move(wait); }

    void registerWith(CommandDispatcher& dispatcher);

    void GetDevicesList(const QJsonObject& request, ReplyFn reply);
    void RestDevice(const QJsonObject& request, ReplyFn reply);
    void RestButtonData(const QJsonObject& request, ReplyFn reply);
    // Never replies; progress comes as "RefreshUpdateState" events.
    void ExecuteUpdateFirmware(const QJsonObject& request, ReplyFn reply);

signals:
    void hostEvent(const QString& name, const QVariantList& args);
    // A firmware update ended (successfully or not); devices may be written again.
    void firmwareUpdateEnded();

private:
    void onDevicesChanged(int kind);

    DeviceAccess& m_access;
    std::shared_ptr<Sleeper> m_sleeper;
    std::atomic<bool> m_updatingFirmware { false };
    QPointer<QThread> m_firmwareThread;
    std::function<void()> m_waitForDeviceWrites;
};
