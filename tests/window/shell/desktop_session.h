#pragma once
// A private desktop for one test process: its own Xvfb (so parallel tests never
// share a window manager or a tray), then optionally a window manager and a
// tray host from Debian. Start the server before the QApplication exists.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class QPoint;

// Presses the first button at from, drags to to in ten steps and releases it, as real
// pointer input through XTest; waits between steps for the client to see it.
void pointerDrag(const QPoint& from, const QPoint& to);
// A click of the first button at point.
void pointerClick(const QPoint& point);

class DesktopSession {
public:
    ~DesktopSession()
    {
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
        if (m_displayFd >= 0)
            ::close(m_displayFd);
    }

    static bool hasProgram(const char* name)
    {
        const QByteArray path = qgetenv("PATH");
        for (const QByteArray& dir : path.split(':')) {
            if (::access((dir + '/' + name).constData(), X_OK) == 0)
                return true;
        }
        return false;
    }

    // Starts Xvfb on a free display and points DISPLAY at it, with Qt's windows on qtPlatform
    // (the input tests keep theirs off-screen); false with why set.
    bool startServer(QString* why, const char* qtPlatform = "xcb")
    {
        if (!hasProgram("Xvfb")) {
            *why = QStringLiteral("Xvfb is not installed");
            return false;
        }
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const QByteArray fd = QByteArray::number(fds[1]);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        m_children.push_back(pid);
        char buffer[16] = {};
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
        // Kept open: Xvfb may write the rest of its line later and dies of SIGPIPE if nobody reads.
        m_displayFd = fds[0];
        if (n <= 0) {
            *why = QStringLiteral("Xvfb did not start");
            return false;
        }
        const QByteArray display = ':' + QByteArray(buffer, int(n)).trimmed();
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", qtPlatform);
        return true;
    }

    // Starts a program on the private display and waits until check() holds.
    template <typename Check> bool startHelper(const QStringList& command, Check check, QString* why)
    {
        if (!hasProgram(command.first().toLocal8Bit().constData())) {
            *why = command.first() + QStringLiteral(" is not installed (scripts/install-deps installs it)");
            return false;
        }
        std::vector<QByteArray> args;
        for (const QString& a : command)
            args.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        m_children.push_back(pid);
        // Up to 30 s: helpers start slowly on a busy machine.
        for (int i = 0; i < 600; ++i) {
            if (check())
                return true;
            ::usleep(50 * 1000);
        }
        *why = command.first() + QStringLiteral(" did not come up");
        return false;
    }

    bool startWindowManager(QString* why)
    {
        m_windowManager = startHelper(
            { QStringLiteral("openbox"), QStringLiteral("--sm-disable") },
            [] { return rootWindowHas("_NET_SUPPORTING_WM_CHECK"); }, why);
        return m_windowManager;
    }

    // A panel at the top edge, panelHeight pixels high, that reserves its strip and hosts tray icons.
    bool startTray(int panelHeight, QString* why)
    {
        return startHelper(
            { QStringLiteral("trayer"), QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--height"),
                QString::number(panelHeight), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                QStringLiteral("--SetPartialStrut"), QStringLiteral("true"), QStringLiteral("--expand"),
                QStringLiteral("false"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                QStringLiteral("--width"), QStringLiteral("200") },
            // The tray host is there and the window manager has taken its strip out of the work area, so a client
            // started now reads the final available area at once.
            [this, panelHeight] {
                return selectionOwned("_NET_SYSTEM_TRAY_S0") && (!m_windowManager || workAreaTop() == panelHeight);
            },
            why);
    }

    // Whether the root window carries property / someone owns selection (own X connection each).
    static bool rootWindowHas(const char* property);
    static bool selectionOwned(const char* selection);
    // The top of the root window's work area (_NET_WORKAREA), -1 when none is set.
    static long workAreaTop();

private:
    std::vector<pid_t> m_children;
    int m_displayFd = -1;
    bool m_windowManager = false; // a window manager runs, so panels' strips leave the work area
};
