#include "platform/linux/x11_display.h"

#include <X11/Xlib.h>

#include <mutex>

namespace {

std::mutex& connectionLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

void enableX11Threads()
{
    XInitThreads();
}

_XDisplay* openX11Display(const std::function<bool(_XDisplay*)>& setUp)
{
    std::lock_guard<std::mutex> guard(connectionLock());
    Display* display = XOpenDisplay(nullptr);
    if (display && setUp && !setUp(display)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

void closeX11Display(_XDisplay* display)
{
    if (!display)
        return;
    std::lock_guard<std::mutex> guard(connectionLock());
    XCloseDisplay(display);
}
