/*
 * Subscribes to logind's PrepareForSleep signal on the system bus and emits aboutToSleep or
 * resumed from its argument. m_watching is the only state: start sets it from whether the
 * subscription took, stop clears it after unsubscribing.
 */
#include "platform/linux/logind_sleep_monitor.h"

#include <QDBusConnection>

namespace {

const char* const Service = "org.freedesktop.login1";
const char* const Path = "/org/freedesktop/login1";
const char* const Interface = "org.freedesktop.login1.Manager";

} // namespace

bool LogindSleepMonitor::start()
{
    if (m_watching)
        return true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    // The disconnect in stop passes the same service, path, interface, name and slot, which it
    // needs to match this subscription.
    m_watching = bus.connect(QLatin1String(Service), QLatin1String(Path), QLatin1String(Interface),
        QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    return m_watching;
}

void LogindSleepMonitor::stop()
{
    if (!m_watching)
        return;
    QDBusConnection::systemBus().disconnect(QLatin1String(Service), QLatin1String(Path), QLatin1String(Interface),
        QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    m_watching = false;
}

void LogindSleepMonitor::onPrepareForSleep(bool sleeping)
{
    // A call arriving after stop emits nothing.
    if (!m_watching)
        return;
    if (sleeping)
        emit aboutToSleep();
    else
        emit resumed();
}
