/*
 * start and stop only flip a flag; plug and unplug emit devicesChanged with Arrival or Removal,
 * and only while that flag is set.
 */
#include "fake_device_notifier.h"

bool FakeDeviceNotifier::start()
{
    m_watching = true;
    return true;
}

void FakeDeviceNotifier::stop()
{
    m_watching = false;
}

void FakeDeviceNotifier::plug()
{
    if (m_watching)
        emit devicesChanged(Arrival);
}

void FakeDeviceNotifier::unplug()
{
    if (m_watching)
        emit devicesChanged(Removal);
}
