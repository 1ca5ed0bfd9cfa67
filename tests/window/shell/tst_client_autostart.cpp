// The whole client started with "-autostart" on a desktop with a tray host (Xvfb, trayer): only its tray icon
// appears, no window, no shadow and no window process; a second start shows the window (a process of its own).
// A window process that is killed takes nothing with it: the next start shows a new one; the host's end ends it.
#include "desktop_session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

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

// The process and every process that descends from it.
QSet<long> processTree(long root)
{
    QMap<long, long> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const long pid = entry.toLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its last parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields.at(1).toLong());
    }
    QSet<long> tree { root };
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (tree.contains(it.value()) && !tree.contains(it.key())) {
                tree.insert(it.key());
                grew = true;
            }
        }
    }
    return tree;
}

// The client's window process, or 0.
long windowProcess(long host)
{
    for (long pid : processTree(host)) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "tessavine-windo")
            return pid;
    }
    return 0;
}

void countWindows(Display* display, Window window, const QSet<long>& pids, int depth, ClientWindows* found)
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
        if (pids.contains(windowPid(display, children[i]))) {
            if (depth == 0)
                ++found->topLevel;
            else
                ++found->embedded;
        }
        countWindows(display, children[i], pids, depth + 1, found);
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
    countWindows(display, DefaultRootWindow(display), processTree(long(pid)), 0, &found);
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
        QCOMPARE(windowProcess(client.processId()), 0L);
        QCOMPARE(client.state(), QProcess::Running);

        // A second start asks it to show: the window (and its shadow) appear.
        const auto startAgain = [&] {
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(bin + QStringLiteral("/tessavine"), arguments);
            return second.waitForFinished(60000) && second.exitCode() == 0;
        };
        QVERIFY(startAgain());
        QTRY_VERIFY_WITH_TIMEOUT(clientWindows(client.processId()).topLevel > 0, 30000);

        // The window process killed: the host runs on, and the next start shows a new window.
        const long first = windowProcess(client.processId());
        QVERIFY(first > 0);
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(windowProcess(client.processId()) == 0, 30000);
        QCOMPARE(client.state(), QProcess::Running);
        QVERIFY(startAgain());
        QTRY_VERIFY_WITH_TIMEOUT(clientWindows(client.processId()).topLevel > 0, 30000);
        const long second = windowProcess(client.processId());
        QVERIFY(second > 0 && second != first);

        // The host killed: its window process ends too.
        client.kill();
        client.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(second)), 30000);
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
