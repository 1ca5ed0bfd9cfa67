/*
 * Returns the preset window list and logs each activation, which always succeeds.
 */
#include "platform/fake/fake_window_finder.h"

QList<TopLevelWindow> FakeWindowFinder::topLevelWindows()
{
    return m_windows;
}

bool FakeWindowFinder::activate(quint64 windowId)
{
    m_activated.append(windowId);
    return true;
}
