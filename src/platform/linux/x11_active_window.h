#pragma once

#include "platform/active_window.h"
#include "platform/linux/x11_connection.h"

#include <QSocketNotifier>

#include <memory>

// The window manager's _NET_ACTIVE_WINDOW on the root window, that window's _NET_WM_PID and the
// process's executable in /proc. Follows the root's property changes on its own X connection, so
// nothing is polled. A window of a client on another host (WM_CLIENT_MACHINE) names no program here.
// Wayland does not tell a program which other program's window is active: limitation() says so.
class X11ActiveWindow : public ActiveWindow {
    Q_OBJECT
public:
    explicit X11ActiveWindow(QObject* parent = nullptr);
    ~X11ActiveWindow() override;

    bool start() override;
    void stop() override;
    bool isWatching() const override { return m_events != nullptr; }
    QString activeProgram() const override { return m_program; }
    QString limitation() const override;

    // The executable's file name of a process: /proc/PID/exe, else /proc/PID/comm (another user's
    // process hides its executable); empty when the process is gone.
    static QString programOf(qint64 pid);

private:
    void readEvents();
    void refresh();

    X11Connection m_x11;
    std::unique_ptr<QSocketNotifier> m_events;
    unsigned long m_activeAtom = 0;
    QString m_program;
};
