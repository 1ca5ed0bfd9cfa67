/*
 * Listens to udev's netlink monitor for hidraw and USB device events and emits arrivals and
 * removals. start makes the udev context and filtered monitor and hangs a QSocketNotifier on its
 * descriptor; receive takes one device per readiness and maps its action; stop tears these down
 * and also runs in the destructor. Actions other than add and remove are dropped.
 */
#include "udev_device_notifier.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cstring>
#include <libudev.h>

UdevDeviceNotifier::UdevDeviceNotifier(QObject* parent)
    : DeviceNotifier(parent)
{
}

UdevDeviceNotifier::~UdevDeviceNotifier()
{
    stop();
}

bool UdevDeviceNotifier::start()
{
    if (m_monitor)
        return true;
    m_udev = udev_new();
    if (!m_udev)
        return false;
    // "udev" events come after the rules ran, so the node exists when the page lists.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    // Any failure releases what was made, so isWatching stays false and start can be retried.
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0
        || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device") < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        qDebug() << "udev monitor not available";
        stop();
        return false;
    }
    // stop deletes the notifier explicitly, so it cannot fire on a released monitor.
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevDeviceNotifier::receive);
    return true;
}

void UdevDeviceNotifier::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    if (m_udev)
        udev_unref(m_udev);
    m_udev = nullptr;
}

void UdevDeviceNotifier::receive()
{
    // One device per activation; more queued events keep the socket readable and trigger again.
    udev_device* device = udev_monitor_receive_device(m_monitor);
    if (!device)
        return;
    const char* action = udev_device_get_action(device);
    // A hidraw node and its USB device both match the filters, so plugging one device can emit
    // Arrival more than once.
    if (action && std::strcmp(action, "add") == 0) {
        qDebug() << "DBT_DEVICEARRIVAL case";
        emit devicesChanged(Arrival);
    } else if (action && std::strcmp(action, "remove") == 0) {
        qDebug() << "DBT_DEVICEREMOVECOMPLETE case";
        emit devicesChanged(Removal);
    }
    // Each received device is released once, whatever its action.
    udev_device_unref(device);
}
