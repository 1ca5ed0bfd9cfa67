// A program with one top-level window, as a toolkit makes it (_NET_WM_PID, WM_CLIENT_MACHINE): prints
// the window's id and stays until its standard input closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 120, 80, 0, 0, 0);
    const long pid = getpid();
    XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    XChangeProperty(dpy, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(host), int(std::strlen(host)));
    XMapWindow(dpy, window);
    XSync(dpy, False);
    std::printf("%lu\n", static_cast<unsigned long>(window));
    std::fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    XCloseDisplay(dpy);
    return 0;
}
