#pragma once

#include <QList>
#include <QString>

// A top-level window of the desktop, as the window system lists it.
struct TopLevelWindow {
    quint64 id = 0;
    qint64 pid = 0; // 0 when the window does not say
    QString title;
};

// Finds the desktop's top-level windows and brings one to the front.
class WindowFinder {
public:
    virtual ~WindowFinder();
    // The top-level windows in the window system's order; empty without a desktop.
    virtual QList<TopLevelWindow> topLevelWindows() = 0;
    // Raises the window, makes it active and gives it the focus; false when that cannot be asked for.
    virtual bool activate(quint64 windowId) = 0;
};
