#include "platform/linux/x11_active_window.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "platform/linux/ewmh_properties.h"

namespace {

// The host part before the first dot, as hosts name themselves in WM_CLIENT_MACHINE.
QString shortHost(const QString& host)
{
    return host.section(QLatin1Char('.'), 0, 0).toLower();
}

// False only when the window says it belongs to a client on another host, whose process ids are not ours.
bool isLocal(Display* dpy, Window window)
{
    const auto machine = ewmh::clientMachine(dpy, window);
    if (machine.empty())
        return true;
    const QString host = QString::fromLatin1(reinterpret_cast<const char*>(machine.data()), int(machine.size()));
    return shortHost(host) == shortHost(QSysInfo::machineHostName());
}

} // namespace

X11ActiveWindow::X11ActiveWindow(QObject* parent)
    : ActiveWindow(parent)
{
}

X11ActiveWindow::~X11ActiveWindow() = default;

QString X11ActiveWindow::limitation() const
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
            return QStringLiteral("switching profiles by the active application needs an X11 session for now: Wayland "
                                  "does not tell other programs which window is active");
        return QStringLiteral("switching profiles by the active application needs an X11 display (DISPLAY is not set)");
    }
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        return QStringLiteral("switching profiles by the active application sees only X11 (XWayland) windows in this "
                              "Wayland session: log in to an X11 session for it to follow every application");
    return {};
}

bool X11ActiveWindow::start()
{
    Display* dpy = m_x11.display();
    if (!dpy)
        return false;
    if (m_events)
        return true;
    m_activeAtom = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    XSelectInput(dpy, DefaultRootWindow(dpy), PropertyChangeMask);
    m_events = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy), QSocketNotifier::Read);
    connect(m_events.get(), &QSocketNotifier::activated, this, &X11ActiveWindow::readEvents);
    refresh();
    readEvents();
    return true;
}

void X11ActiveWindow::stop()
{
    if (!m_events)
        return;
    m_events.reset();
    Display* dpy = m_x11.display();
    XSelectInput(dpy, DefaultRootWindow(dpy), NoEventMask);
    XFlush(dpy);
}

void X11ActiveWindow::readEvents()
{
    Display* dpy = m_x11.display();
    // Reading a property may queue more events: read until none is left, or the notifier would wait
    // on a socket whose bytes Xlib already took.
    for (;;) {
        bool changed = false;
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            changed = changed || (event.type == PropertyNotify && event.xproperty.atom == m_activeAtom);
        }
        if (!changed)
            return;
        refresh();
    }
}

void X11ActiveWindow::refresh()
{
    Display* dpy = m_x11.display();
    const Window window = ewmh::activeWindow(dpy);
    const QString program = window && isLocal(dpy, window) ? programOf(ewmh::windowPid(dpy, window)) : QString();
    if (program == m_program)
        return;
    m_program = program;
    if (m_events)
        emit activeProgramChanged(program);
}

QString X11ActiveWindow::programOf(qint64 pid)
{
    if (pid <= 0)
        return {};
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    QString exe = QFileInfo(proc + QStringLiteral("exe")).symLinkTarget();
    if (!exe.isEmpty()) {
        // A program replaced on disk while it runs (an upgrade) keeps its name.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        return QFileInfo(exe).fileName();
    }
    QFile comm(proc + QStringLiteral("comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}
