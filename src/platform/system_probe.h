#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the doctor looks at on this machine. Each answer is read afresh and comes back
// within about a second; nothing is changed.
class SystemProbe {
public:
    struct HidNode {
        QString node; // "/dev/hidraw3"
        quint16 vendorId = 0;
        quint16 productId = 0;
        bool accessible = false; // this user may read and write it
    };
    enum class Access { Missing, Denied, Granted };
    struct Display {
        QString x11Name; // $DISPLAY, empty when unset
        bool x11Reachable = false; // the X server accepted a connection
        bool wayland = false; // a Wayland session ($WAYLAND_DISPLAY)
    };

    virtual ~SystemProbe() = default;

    // Every hidraw node present, with its USB ids and whether this user may use it.
    virtual QList<HidNode> hidrawNodes() const = 0;
    // The paths of our udev rule files found in the udev rule folders; empty when none.
    virtual QStringList udevRules() const = 0;
    // Whether /dev/uinput exists and this user may write to it.
    virtual Access uinput() const = 0;
    virtual Display display() const = 0;
    // A system tray host (a StatusNotifier watcher or an XEmbed tray) is running.
    virtual bool trayHost() const = 0;
    // A sound server (PulseAudio, or PipeWire's PulseAudio service) accepts connections.
    virtual bool soundServer() const = 0;
    // A desktop notification service is on, or can be started on, the session bus.
    virtual bool notificationService() const = 0;
    // Empty when the device library at path loads and offers its device listing; else why not.
    virtual QString deviceLibraryProblem(const QString& path) const = 0;
};
