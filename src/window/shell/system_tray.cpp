/*
 * Puts the client's icon and menu in the notification area and decides what closing the main
 * window does. An event filter on the window swallows every Close. It either hides the window,
 * with a one-time balloon, or emits closeApp. Menu items and icon activation lead back to showing
 * the window through showWindow().
 */
#include "window/shell/system_tray.h"

#include "engine/log.h"
#include "platform/close_action.h"
#include "window/shell/ps_main_window.h"
#include "window/shell/shell_texts.h"

#include <QCloseEvent>

// The shell's resources live in a static library: referenced here, they are linked in.
static void initShellResources()
{
    Q_INIT_RESOURCE(shell);
}

SystemTray::SystemTray(PsMainWindow* window, engine::Log* log)
    : QSystemTrayIcon(window)
    , m_window(window)
    , m_log(log)
{
    initShellResources();
    // The icon comes from the shell's resources, which initShellResources() has just linked in.
    setIcon(QIcon(QStringLiteral(":/image/tray")));
    setToolTip(window ? window->windowTitle() : QString());
    m_openAction = m_menu.addAction(shell::text(shell::Text::OpenMainWindow), this, &SystemTray::doshowWidget);
    // This item has no slot: it starts unchecked and greyed until showGameMode() sets it.
    m_gameModeAction = m_menu.addAction(shell::text(shell::Text::GameMode));
    m_gameModeAction->setCheckable(true);
    m_gameModeAction->setEnabled(false);
    // Only the person's click asks for a change; showGameMode() sets the mark without asking. A greyed switch
    // asks nothing, however it was triggered, and keeps its mark.
    connect(m_gameModeAction, &QAction::triggered, this, [this](bool on) {
        if (m_gameModeAction->isEnabled())
            emit gameModeRequested(on);
        else
            m_gameModeAction->setChecked(!on);
    });
    m_quitAction = m_menu.addAction(shell::text(shell::Text::QuitClient), this, &SystemTray::docloseApp);
    m_menu.addSeparator();
    setContextMenu(&m_menu);
    connect(this, &QSystemTrayIcon::activated, this, &SystemTray::onActivated);
    // The Open item goes doshowWidget → showWidget → showWindow, so other receivers of showWidget
    // hear it too.
    connect(this, &SystemTray::showWidget, this, &SystemTray::showWindow);
    if (window) {
        // Watching the window lets eventFilter() intercept its Close events.
        window->installEventFilter(this);
    }
    if (!hostAvailable())
        logNoHostOnce();
    show();
}

bool SystemTray::hostAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool SystemTray::closeHides() const
{
    // Asks the platform's close policy, telling it whether a running host shows the icon right
    // now.
    return closeAction(hostAvailable() && isVisible()) == CloseAction::HideToTray;
}

void SystemTray::showGameMode(bool on, bool available)
{
    // setChecked() emits toggled, not triggered, so the game-mode lambda does not ask for a change
    // here.
    m_gameModeAction->setChecked(on);
    m_gameModeAction->setEnabled(available);
}

void SystemTray::showMusicPlaying(bool playing)
{
    const QString title = m_window ? m_window->windowTitle() : QString();
    setToolTip(playing ? title + QLatin1Char('\n') + shell::text(shell::Text::MusicPlaying) : title);
}

void SystemTray::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    // A right click (Context) opens the context menu on its own; a middle click does nothing.
    case QSystemTrayIcon::Unknown:
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        showWindow();
        break;
    default:
        break;
    }
}

void SystemTray::noteHiddenByClose()
{
    if (m_hiddenOnce)
        return;
    // Set once for this tray object; later hides show no balloon.
    m_hiddenOnce = true;
    showMessage(m_window ? m_window->windowTitle() : QString(), shell::text(shell::Text::StillRunning));
}

void SystemTray::showWindow()
{
    // A callback set through setShowWindow() replaces the default show and raise.
    if (m_showWindow)
        m_showWindow();
    else if (m_window)
        m_window->showAndRaise();
}

void SystemTray::logNoHostOnce()
{
    if (m_noHostLogged)
        return;
    m_noHostLogged = true;
    // The flag is set even with no log, so a null log means the message is never written.
    if (m_log)
        TESSAVINE_LOG_INFO(*m_log, QStringLiteral("Application Info: no system tray host, closing the window quits"));
}

bool SystemTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // The close is always refused for the window itself; either branch then decides its fate,
        // and returning true stops the event there.
        event->ignore();
        if (closeHides() && isVisible()) {
            m_window->hide();
            noteHiddenByClose();
        } else {
            // Hidden with no icon to bring it back, the client would be out of reach.
            logNoHostOnce();
            // Quitting is left to whoever receives closeApp.
            emit closeApp();
        }
        return true;
    }
    return QSystemTrayIcon::eventFilter(watched, event);
}
