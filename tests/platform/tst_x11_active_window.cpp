// The X11 active-window source on a real X server (Xvfb): windows of two processes, the active one
// named by the root window's _NET_ACTIVE_WINDOW (set here, as a window manager would: Xvfb runs
// none), its program found through _NET_WM_PID and /proc.
#include "platform/linux/x11_active_window.h"

#include <QSignalSpy>
#include <QtTest>

// Xlib's macros last, after every Qt header.
#include "x11_test_windows.h"

using Helper = TestWindowProcess;

// One connection of the test's own sets _NET_ACTIVE_WINDOW and changes window properties. The
// helper processes own the windows, and m_dir is handed to them.
class TestX11ActiveWindow : public QObject {
    Q_OBJECT

    Display* m_dpy = nullptr;
    QTemporaryDir m_dir;

    // Writes the root window's active-window property. 0 means no window is active.
    void setActive(unsigned long window) { setActiveWindow(m_dpy, window); }

private slots:
    void initTestCase()
    {
        // Without a display the whole test case is skipped.
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !(m_dpy = XOpenDisplay(nullptr)))
            QSKIP("no X display: run under xvfb-run");
    }
    void cleanupTestCase()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    void followsTheActiveWindowsProgram()
    {
        Helper first, second;
        QVERIFY(first.start(m_dir, QStringLiteral("first-program")));
        QVERIFY(second.start(m_dir, QStringLiteral("second-program")));
        // Starting with no active window means start() sees an empty program and emits nothing for
        // it.
        setActive(0);
        X11ActiveWindow source;
        QSignalSpy changes(&source, &ActiveWindow::activeProgramChanged);
        QVERIFY(source.start());
        QVERIFY(source.isWatching());
        QCOMPARE(source.activeProgram(), QString());

        setActive(first.window);
        QTRY_COMPARE_WITH_TIMEOUT(source.activeProgram(), QStringLiteral("first-program"), 20000);
        setActive(second.window);
        QTRY_COMPARE_WITH_TIMEOUT(source.activeProgram(), QStringLiteral("second-program"), 20000);
        // Exactly two signals, one per change; start() itself emitted none.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.last().first().toString(), QStringLiteral("second-program"));

        // The active window's process ends, its window with it: no program, and no X error ends us.
        second.finish();
        setActive(first.window);
        QTRY_COMPARE_WITH_TIMEOUT(source.activeProgram(), QStringLiteral("first-program"), 20000);
        setActive(second.window);
        // The ended process's window no longer exists, so naming it active gives an empty program
        // rather than an X error.
        QTRY_COMPARE_WITH_TIMEOUT(source.activeProgram(), QString(), 20000);

        // A window of a client on another host: its process id is not one of ours.
        Helper third;
        QVERIFY(third.start(m_dir, QStringLiteral("third-program")));
        setActive(third.window);
        QTRY_COMPARE_WITH_TIMEOUT(source.activeProgram(), QStringLiteral("third-program"), 20000);
        const char other[] = "far-away-host";
        // Giving the window another client machine makes its _NET_WM_PID someone else's process
        // id, so its program must not be looked up.
        XChangeProperty(m_dpy, first.window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(other), int(sizeof other - 1));
        setActive(first.window);
        QTRY_COMPARE_WITH_TIMEOUT(source.activeProgram(), QString(), 20000);
        third.finish();

        source.stop();
        QVERIFY(!source.isWatching());
        const int seen = changes.size();
        setActive(0);
        QTest::qWait(100);
        // After stop(), a change of the active window and a short wait bring no further signals.
        QCOMPARE(changes.size(), seen);
        first.finish();
    }

    void programOfAProcess()
    {
        // The test's own pid gives the test binary's name. 0 and a negative pid give an empty
        // string.
        QCOMPARE(X11ActiveWindow::programOf(QCoreApplication::applicationPid()), QStringLiteral("tst_x11_active_window"));
        QCOMPARE(X11ActiveWindow::programOf(0), QString());
        QCOMPARE(X11ActiveWindow::programOf(-5), QString());
    }

    void limitation_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("says");
        QTest::newRow("X11 session") << ":5" << "" << "x11" << "";
        QTest::newRow("no session type") << ":5" << "" << "" << "";
        QTest::newRow("Wayland only") << "" << "wayland-0" << "wayland" << "needs an X11 session";
        QTest::newRow("Wayland display, no type") << "" << "wayland-0" << "" << "needs an X11 session";
        QTest::newRow("Wayland with XWayland") << ":0" << "wayland-0" << "wayland" << "sees only X11 (XWayland) windows";
        QTest::newRow("no display at all") << "" << "" << "" << "needs an X11 display";
    }
    void limitation()
    {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, session);
        QFETCH(QString, says);
        // The three variables are saved and set to the row's values, then restored right after
        // limitation() runs, so later rows and tests see the real environment. An empty value sets
        // a variable to empty rather than removing it.
        const QByteArray saved[] = { qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE") };
        const char* names[] = { "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE" };
        const QString values[] = { display, wayland, session };
        for (int i = 0; i < 3; ++i)
            qputenv(names[i], values[i].toUtf8());
        const QString text = X11ActiveWindow().limitation();
        for (int i = 0; i < 3; ++i)
            qputenv(names[i], saved[i]);
        // An empty expectation means no limitation at all; otherwise the text only has to contain
        // the phrase.
        if (says.isEmpty())
            QCOMPARE(text, QString());
        else
            QVERIFY2(text.contains(says), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestX11ActiveWindow)
#include "tst_x11_active_window.moc"
