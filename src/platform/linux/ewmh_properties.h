#pragma once

#include <X11/Xlib.h>

#include <vector>

// Window properties the window manager and clients keep by the EWMH and ICCCM conventions.
// Every read survives a window that is already gone: its X error is caught here, not sent to
// Xlib's default handler (which ends the process).
namespace ewmh {

// A whole property; empty when absent, of another type, or the window is gone. format is set to
// the property's item size (8, 16, 32) when there is one; 32-bit items come as longs.
std::vector<unsigned char> readProperty(Display* dpy, Window window, Atom property, Atom type, int* format);
// The window's process id (_NET_WM_PID); 0 when it does not say.
long windowPid(Display* dpy, Window window);
// The host the window's client runs on (WM_CLIENT_MACHINE); empty when it does not say.
std::vector<unsigned char> clientMachine(Display* dpy, Window window);
// The window manager's active window (the root's _NET_ACTIVE_WINDOW); 0 when there is none.
Window activeWindow(Display* dpy);

} // namespace ewmh
