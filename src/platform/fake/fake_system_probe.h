#pragma once

#include "platform/system_probe.h"

// A machine described in data: every field starts as a machine where everything works and
// has no device attached; a test changes what it checks.
class FakeSystemProbe : public SystemProbe {
public:
    QList<HidNode> nodes;
    QStringList rules { QStringLiteral("/usr/lib/udev/rules.d/70-tessavine.rules") };
    Access uinputAccess = Access::Granted;
    Display screen { QStringLiteral(":0"), true, false };
    bool tray = true;
    bool sound = true;
    bool notifications = true;
    QString libraryProblem;
    mutable QStringList libraryPaths; // the paths deviceLibraryProblem was asked about

    QList<HidNode> hidrawNodes() const override { return nodes; }
    QStringList udevRules() const override { return rules; }
    Access uinput() const override { return uinputAccess; }
    Display display() const override { return screen; }
    bool trayHost() const override { return tray; }
    bool soundServer() const override { return sound; }
    bool notificationService() const override { return notifications; }
    QString deviceLibraryProblem(const QString& path) const override
    {
        libraryPaths.append(path);
        return libraryProblem;
    }
};
