#pragma once

#include "platform/linux/x11_connection.h"
#include "platform/window_finder.h"

// Top-level windows from the window manager's _NET_CLIENT_LIST (or the root
// window's children when no manager keeps one), with _NET_WM_PID and
// _NET_WM_NAME; activation through _NET_ACTIVE_WINDOW, or raise and focus.
class EwmhWindowFinder : public WindowFinder {
public:
    QList<TopLevelWindow> topLevelWindows() override;
    bool activate(quint64 windowId) override;

private:
    X11Connection m_x11;
};
