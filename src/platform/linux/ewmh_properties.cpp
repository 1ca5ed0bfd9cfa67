#include "platform/linux/ewmh_properties.h"

#include <X11/Xatom.h>

namespace {

int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

namespace ewmh {

std::vector<unsigned char> readProperty(Display* dpy, Window window, Atom property, Atom type, int* format)
{
    std::vector<unsigned char> bytes;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The window may have gone since its id was read; the reply is waited for, so its error comes
    // while the trap is set.
    const XErrorHandler previous = XSetErrorHandler(ignoreError);
    const int status = XGetWindowProperty(
        dpy, window, property, 0, 1 << 20, False, type, &actualType, &actualFormat, &count, &after, &data);
    XSetErrorHandler(previous);
    if (status != Success || !data)
        return bytes;
    if (actualType == type) {
        const size_t unit = actualFormat == 32 ? sizeof(long) : size_t(actualFormat / 8);
        bytes.assign(data, data + count * unit);
        *format = actualFormat;
    }
    XFree(data);
    return bytes;
}

long windowPid(Display* dpy, Window window)
{
    int format = 0;
    const auto bytes = readProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, &format);
    if (bytes.size() < sizeof(long))
        return 0;
    return *reinterpret_cast<const long*>(bytes.data());
}

std::vector<unsigned char> clientMachine(Display* dpy, Window window)
{
    int format = 0;
    return readProperty(dpy, window, XA_WM_CLIENT_MACHINE, XA_STRING, &format);
}

Window activeWindow(Display* dpy)
{
    int format = 0;
    const auto bytes = readProperty(
        dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, &format);
    if (bytes.size() < sizeof(long))
        return 0;
    return Window(*reinterpret_cast<const long*>(bytes.data()));
}

} // namespace ewmh
