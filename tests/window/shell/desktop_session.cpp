/*
 * Queries the X server named by DISPLAY about its root window (a property's presence, the work
 * area's top, a selection's owner) and injects first-button pointer input through XTest. Each
 * function opens its own connection and closes it before returning, so no state is kept between
 * calls and a check can be polled in a loop. The pointer helpers flush after every fake event and
 * wait with QTest::qWait, which keeps the test's event loop running while the server delivers the
 * input.
 */
#include "desktop_session.h"

#include <QPoint>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

bool DesktopSession::rootWindowHas(const char* property)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most one 32-bit item of any type; a missing property still returns Success but with
    // type None, so both conditions are needed.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, property, False), 0,
                           1, False, AnyPropertyType, &type, &format, &items, &after, &data)
            == Success
        && type != None;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

long DesktopSession::workAreaTop()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Stays -1 when the property is absent, has the wrong type or format, or holds fewer than two
    // items.
    long top = -1;
    // _NET_WORKAREA: x, y, width, height of each desktop, as 32-bit items (longs to Xlib).
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), 0, 4,
            False, XA_CARDINAL, &type, &format, &items, &after, &data)
            == Success
        && type == XA_CARDINAL && format == 32 && items >= 2)
        top = reinterpret_cast<long*>(data)[1];
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return top;
}

bool DesktopSession::selectionOwned(const char* selection)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // An unowned selection reports None as its owner.
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None;
    XCloseDisplay(display);
    return owned;
}

void pointerDrag(const QPoint& from, const QPoint& to)
{
    Display* display = XOpenDisplay(nullptr);
    XTestFakeMotionEvent(display, -1, from.x(), from.y(), CurrentTime);
    XFlush(display);
    // The pointer must arrive before the press, or the press lands wherever the pointer was.
    QTest::qWait(100);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    QTest::qWait(150);
    for (int step = 1; step <= 10; ++step) {
        // Multiplying before dividing keeps the steps even: from (0,0) to (100,50), step 3 gives
        // (300,150)/10 = (30,15), and step 10 lands exactly on to.
        const QPoint p = from + (to - from) * step / 10;
        XTestFakeMotionEvent(display, -1, p.x(), p.y(), CurrentTime);
        XFlush(display);
        QTest::qWait(30);
    }
    QTest::qWait(100);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
    QTest::qWait(200);
}

void pointerClick(const QPoint& point)
{
    Display* display = XOpenDisplay(nullptr);
    XTestFakeMotionEvent(display, -1, point.x(), point.y(), CurrentTime);
    XFlush(display);
    QTest::qWait(100);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    // Press and release go out in one flush with no pause between them.
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
    QTest::qWait(100);
}
