#include "x_receiver.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>

XReceiver::XReceiver() = default;

XReceiver::~XReceiver()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool XReceiver::start()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        qWarning("XReceiver: no connection to the X server");
        return false;
    }
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
        | PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    // Small, in a corner, so other tests' windows on the same server stay reachable.
    m_window = XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, Size, Size, 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(m_display, m_window);
    XSync(m_display, False);
    QElapsedTimer timer;
    timer.start();
    XWindowAttributes state {};
    while (timer.elapsed() < 10000) {
        XGetWindowAttributes(m_display, m_window, &state);
        if (state.map_state == IsViewable)
            break;
        QThread::msleep(10);
    }
    if (state.map_state != IsViewable) {
        qWarning("XReceiver: the window did not become viewable (map state %d)", state.map_state);
        return false;
    }
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(m_display, "XInputExtension", &m_opcode, &event, &error)
        || XIQueryVersion(m_display, &major, &minor) != Success) {
        qWarning("XReceiver: no XInput 2.2");
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : { XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion })
        XISetMask(bits, type);
    XIEventMask mask { XIAllMasterDevices, int(sizeof bits), bits };
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    XWarpPointer(m_display, None, m_window, 0, 0, 0, 0, Size / 2, Size / 2);
    XSync(m_display, False);
    readPending();
    events.clear();
    return true;
}

void XReceiver::readPending()
{
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type == GenericEvent && cookie->extension == m_opcode && XGetEventData(m_display, cookie)) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            switch (cookie->evtype) {
            case XI_RawKeyPress:
            case XI_RawKeyRelease: {
                const KeySym keysym = XkbKeycodeToKeysym(m_display, KeyCode(raw->detail), 0, 0);
                const char* name = XKeysymToString(keysym);
                events << (cookie->evtype == XI_RawKeyPress ? QStringLiteral("press ") : QStringLiteral("release "))
                        + (name ? QString::fromLatin1(name) : QString::number(raw->detail));
                break;
            }
            case XI_RawButtonPress:
            case XI_RawButtonRelease:
                events << QStringLiteral("button %1 %2")
                              .arg(raw->detail)
                              .arg(cookie->evtype == XI_RawButtonPress ? QStringLiteral("down") : QStringLiteral("up"));
                break;
            case XI_RawMotion:
                events << QStringLiteral("motion");
                break;
            default:
                break;
            }
            XFreeEventData(m_display, cookie);
            continue;
        }
        switch (event.type) {
        case KeyPress: {
            char text[16];
            KeySym keysym = NoSymbol;
            XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
            if (!IsModifierKey(keysym))
                pressedKeysyms << keysym;
            break;
        }
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        default:
            break;
        }
    }
}

bool XReceiver::waitFor(const std::function<bool(const QStringList&)>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        readPending();
        if (done(events))
            return true;
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        pollfd fd { ConnectionNumber(m_display), POLLIN, 0 };
        poll(&fd, 1, int(qMin<qint64>(left, 100)));
    }
}

QStringList XReceiver::settle(int quietMs)
{
    waitFor([](const QStringList&) { return false; }, quietMs);
    return events;
}

namespace {

unsigned int queryPointer(Display* display, QPoint* position)
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    *position = QPoint(rootX, rootY);
    return mask;
}

} // namespace

bool XReceiver::anythingHeld() const
{
    char keys[32];
    XQueryKeymap(m_display, keys);
    for (char byte : keys) {
        if (byte != 0)
            return true;
    }
    QPoint position;
    const unsigned int mask = queryPointer(m_display, &position);
    return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
}

QPoint XReceiver::pointerPosition() const
{
    QPoint position;
    queryPointer(m_display, &position);
    return position;
}
