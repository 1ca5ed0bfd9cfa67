#pragma once

#include "platform/notifier.h"

#include <QDBusConnection>

// Desktop notifications through the freedesktop notification service on the
// session bus (org.freedesktop.Notifications). The call is sent without waiting
// for the answer, so a slow service never stalls the window.
class DBusNotifier : public Notifier {
public:
    explicit DBusNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(),
        const QString& appName = QStringLiteral("tessavine"));

    bool showMessage(const QString& title, const QString& text) override;
    // True when the bus is up and the service runs or can be started on it.
    bool isAvailable() const override;

private:
    QDBusConnection m_bus;
    QString m_appName;
};
