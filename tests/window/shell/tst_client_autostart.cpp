// The whole client started with "-autostart" on a desktop with a tray host (Xvfb, trayer): only its tray icon
// appears, no window and no shadow; a second start shows the window.
#include "desktop_session.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

QString skipReason;

struct ClientWindows {
    int topLevel = 0; // viewable windows of the client straight under the root: the window and its shadow
    int embedded = 0; // viewable windows of the client inside another program's window: the tray icon
};

long windowPid(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
            &format, &items, &after, &data)
            == Success
        && data && items == 1 && format == 32)
        pid = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return pid;
}

void countWindows(Display* display, Window window, long pid, int depth, ClientWindows* found)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (windowPid(display, children[i]) == pid) {
            if (depth == 0)
                ++found->topLevel;
            else
                ++found->embedded;
        }
        countWindows(display, children[i], pid, depth + 1, found);
    }
    if (children)
        XFree(children);
}

ClientWindows clientWindows(qint64 pid)
{
    ClientWindows found;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return found;
    countWindows(display, DefaultRootWindow(display), long(pid), 0, &found);
    XCloseDisplay(display);
    return found;
}

} // namespace

class TestClientAutostart : public QObject {
    Q_OBJECT
private slots:
    void autostartShowsOnlyTheTrayIcon()
    {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
        const QString bin = qEnvironmentVariable("TESSAVINE_BIN_DIR");
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME" })
            env.insert(QString::fromLatin1(name), dir.filePath(QString::fromLatin1(name).toLower()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        QProcess client;
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.setStandardOutputFile(QProcess::nullDevice());
        const QStringList arguments { QStringLiteral("--app-dir"), dir.filePath(QStringLiteral("app")) };
        client.start(bin + QStringLiteral("/tessavine"), arguments + QStringList { QStringLiteral("-autostart") });
        QVERIFY(client.waitForStarted());

        // The tray icon is embedded in the panel once the client is up; the window never showed.
        QTRY_VERIFY_WITH_TIMEOUT(clientWindows(client.processId()).embedded > 0, 60000);
        QTest::qWait(1000);
        QCOMPARE(clientWindows(client.processId()).topLevel, 0);
        QCOMPARE(client.state(), QProcess::Running);

        // A second start asks it to show: the window (and its shadow) appear.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(bin + QStringLiteral("/tessavine"), arguments);
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(clientWindows(client.processId()).topLevel > 0, 30000);

        client.kill();
        client.waitForFinished();
    }
};

int main(int argc, char** argv)
{
    DesktopSession desktop;
    QString why;
    if (!desktop.startServer(&why) || !desktop.startTray(30, &why))
        skipReason = why;
    QCoreApplication app(argc, argv);
    TestClientAutostart test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_client_autostart.moc"
