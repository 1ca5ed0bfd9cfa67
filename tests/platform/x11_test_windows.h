#pragma once
// Windows of separate processes on the X server of the test run, and the window manager's part of
// naming the active one (Xvfb runs no window manager).
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// A helper process (x11_window_helper, beside the test) with one window, started under another
// executable name so that /proc names it so.
struct TestWindowProcess {
    QProcess process;
    unsigned long window = 0;

    bool start(const QTemporaryDir& dir, const QString& name)
    {
        const QString copy = dir.filePath(name);
        if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/x11_window_helper"), copy))
            return false;
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process.start(copy, QStringList());
        if (!process.waitForStarted(30000))
            return false;
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(30000))
                return false;
        }
        window = process.readLine().trimmed().toULong();
        return window != 0;
    }
    // Ends the process; its window goes with it.
    void finish()
    {
        process.closeWriteChannel();
        process.waitForFinished(30000);
    }
    ~TestWindowProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
};

// Names window the active one on the root window, as a window manager does.
inline void setActiveWindow(Display* dpy, unsigned long window)
{
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
    XFlush(dpy);
}
