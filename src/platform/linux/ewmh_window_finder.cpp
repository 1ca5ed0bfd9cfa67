#include "platform/linux/ewmh_window_finder.h"

#include "platform/linux/ewmh_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <vector>

namespace {

using ewmh::readProperty;

std::vector<Window> readWindows(Display* dpy, Window window, Atom property)
{
    int format = 0;
    const auto bytes = readProperty(dpy, window, property, XA_WINDOW, &format);
    std::vector<Window> windows;
    const auto* longs = reinterpret_cast<const long*>(bytes.data());
    for (size_t i = 0; i < bytes.size() / sizeof(long); ++i)
        windows.push_back(Window(longs[i]));
    return windows;
}

QString windowTitle(Display* dpy, Window window)
{
    int format = 0;
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    auto bytes = readProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False), utf8, &format);
    if (!bytes.empty())
        return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    bytes = readProperty(dpy, window, XA_WM_NAME, XA_STRING, &format);
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

} // namespace

QList<TopLevelWindow> EwmhWindowFinder::topLevelWindows()
{
    QList<TopLevelWindow> result;
    Display* dpy = m_x11.display();
    if (!dpy)
        return result;
    const Window root = DefaultRootWindow(dpy);
    std::vector<Window> windows = readWindows(dpy, root, XInternAtom(dpy, "_NET_CLIENT_LIST", False));
    if (windows.empty()) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &count) && children) {
            windows.assign(children, children + count);
            XFree(children);
        }
    }
    for (Window w : windows)
        result.append(TopLevelWindow { quint64(w), qint64(ewmh::windowPid(dpy, w)), windowTitle(dpy, w) });
    return result;
}

bool EwmhWindowFinder::activate(quint64 windowId)
{
    Display* dpy = m_x11.display();
    if (!dpy || windowId == 0)
        return false;
    const Window root = DefaultRootWindow(dpy);
    const Window window = Window(windowId);
    const Atom activeWindow = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    int format = 0;
    const auto supported = readProperty(dpy, root, XInternAtom(dpy, "_NET_SUPPORTED", False), XA_ATOM, &format);
    bool managed = false;
    const auto* atoms = reinterpret_cast<const long*>(supported.data());
    for (size_t i = 0; i < supported.size() / sizeof(long); ++i)
        managed = managed || Atom(atoms[i]) == activeWindow;

    XMapRaised(dpy, window);
    if (managed) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = activeWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // source: a pager, which managers obey without focus-stealing rules
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
    }
    XFlush(dpy);
    return true;
}
