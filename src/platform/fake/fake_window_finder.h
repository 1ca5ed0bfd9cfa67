#pragma once

#include "platform/window_finder.h"

// The desktop as a list in memory; records what was activated.
class FakeWindowFinder : public WindowFinder {
public:
    QList<TopLevelWindow> topLevelWindows() override;
    bool activate(quint64 windowId) override;

    void setWindows(const QList<TopLevelWindow>& windows) { m_windows = windows; }
    const QList<quint64>& activated() const { return m_activated; }

private:
    QList<TopLevelWindow> m_windows;
    QList<quint64> m_activated;
};
