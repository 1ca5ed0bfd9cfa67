#pragma once

#include "platform/system_probe.h"

// The machine as it is: hidraw nodes in sysfs, udev rule folders, /dev/uinput, the X server,
// the session bus and the sound server's socket. The folders are parameters so that a test
// can lay out a tree of its own.
class LinuxSystemProbe : public SystemProbe {
public:
    struct Folders {
        QString sysClassHidraw = QStringLiteral("/sys/class/hidraw");
        QString dev = QStringLiteral("/dev");
        QStringList udevRules { QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/run/udev/rules.d"),
            QStringLiteral("/usr/lib/udev/rules.d"), QStringLiteral("/lib/udev/rules.d") };
    };

    LinuxSystemProbe() = default;
    explicit LinuxSystemProbe(Folders folders);

    QList<HidNode> hidrawNodes() const override;
    QStringList udevRules() const override;
    Access uinput() const override;
    Display display() const override;
    bool trayHost() const override;
    bool soundServer() const override;
    bool notificationService() const override;
    QString deviceLibraryProblem(const QString& path) const override;

private:
    Folders m_folders;
};
