/*
 * Records left-button releases of the pointer on an X server. startTrack opens a connection with
 * XInput 2.2, selects raw button releases on the root window and starts run() on its own thread,
 * which appends one entry per release to m_track under m_mutex. stopTrack wakes that thread
 * through a pipe, joins it, and only then closes the connection the thread was reading.
 */
#include "platform/linux/xi2_mouse_hook.h"

#include "platform/linux/x11_display.h"

#include <QTime>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int LeftButton = 1;

} // namespace

Xi2MouseHook::Xi2MouseHook() = default;

Xi2MouseHook::~Xi2MouseHook()
{
    stopTrack();
}

bool Xi2MouseHook::startTrack()
{
    if (m_recording)
        stopTrack();
    // The connection is kept only when the server has XInput and answers a query for version 2.2.
    m_display = openX11Display([this](Display* display) {
        int event = 0;
        int error = 0;
        int major = 2;
        int minor = 2;
        return XQueryExtension(display, "XInputExtension", &m_opcode, &event, &error)
            && XIQueryVersion(display, &major, &minor) == Success;
    });
    if (!m_display)
        return false;
    // A pipe that stopTrack writes to, so the thread's blocking poll can return; non-blocking so
    // the write never stalls.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        closeX11Display(m_display);
        m_display = nullptr;
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask { XIAllMasterDevices, int(sizeof bits), bits };
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    // XSync makes the selection take effect on the server before the thread starts reading.
    XSync(m_display, False);
    m_recording = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

QString Xi2MouseHook::stopTrack()
{
    if (m_thread.joinable()) {
        const char wake = 1;
        // One byte is enough: run() returns as soon as the read end is readable.
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &wake, 1);
        m_thread.join();
    }
    closeX11Display(m_display);
    m_display = nullptr;
    for (int& fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    m_recording = false;
    return track();
}

QString Xi2MouseHook::track() const
{
    QMutexLocker lock(&m_mutex);
    return m_track;
}

void Xi2MouseHook::run()
{
    for (;;) {
        // Xlib may already have read events off the socket into its queue, so they are drained
        // before poll, which only sees data still waiting on the socket.
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(m_display, cookie))
                continue;
            if (cookie->evtype == XI_RawButtonRelease && static_cast<XIRawEvent*>(cookie->data)->detail == LeftButton)
                appendRelease();
            XFreeEventData(m_display, cookie);
        }
        pollfd fds[2] = { { ConnectionNumber(m_display), POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) || (fds[0].revents & (POLLERR | POLLHUP)))
            return;
    }
}

void Xi2MouseHook::appendRelease()
{
    Window root = 0;
    Window child = 0;
    double rootX = 0;
    double rootY = 0;
    double x = 0;
    double y = 0;
    XIButtonState buttons {};
    XIModifierState modifiers {};
    XIGroupState group {};
    int pointer = 0;
    XIGetClientPointer(m_display, None, &pointer);
    XIQueryPointer(m_display, pointer, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &buttons,
        &modifiers, &group);
    XFree(buttons.mask);
    // E.g. a release at (640.4, 360.6) at 09:00:00.250 gives "x:640,y:361Time:32400250;".
    // startTrack does not clear m_track, so later recordings append to earlier ones.
    const QString entry = QStringLiteral("x:%1,y:%2Time:%3;")
                              .arg(qRound(rootX))
                              .arg(qRound(rootY))
                              .arg(QTime::currentTime().msecsSinceStartOfDay());
    QMutexLocker lock(&m_mutex);
    m_track += entry;
}
