#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>

class PsMainWindow;
namespace engine {
class Log;
}

// The client's place in the notification area, with a menu of Show, Game mode (a switch)
// and Quit. While a tray host runs, closing the main window hides it there (the first
// time, a balloon says where it went) and the icon brings it back; with none, closing
// the window quits (it could not be reached again), and the log says so once.
// closeHides() is the one answer to what closing does, for every place that tells it.
class SystemTray : public QSystemTrayIcon {
    Q_OBJECT
public:
    // Parented to window, whose closes it watches; log may be null.
    SystemTray(PsMainWindow* window, engine::Log* log);

    QMenu* menu() { return &m_menu; }
    QAction* openAction() const { return m_openAction; }
    QAction* quitAction() const { return m_quitAction; }
    QAction* gameModeAction() const { return m_gameModeAction; }
    // Whether a tray host shows the icon now.
    static bool hostAvailable();
    // Closing the window hides it to the tray (true: a tray host shows the icon) or quits (false).
    bool closeHides() const;

    // Shows game mode's state on the switch; disabled while game mode cannot run.
    void showGameMode(bool on, bool available);
    // The window was closed and hid to the tray (by itself, in another process): the first time, a balloon
    // says the client keeps running there.
    void noteHiddenByClose();
    // What showing the window does; unset, the window it watches is shown and raised.
    void setShowWindow(std::function<void()> show) { m_showWindow = std::move(show); }
    // Music plays (for example on after its page closed): the icon's tool tip says so.
    void showMusicPlaying(bool playing);

signals:
    void showWidget();
    void closeApp();
    // The switch was used: game mode should be on (true) or off.
    void gameModeRequested(bool on);

public slots:
    void doshowWidget() { emit showWidget(); }
    void docloseApp() { emit closeApp(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void showWindow();
    void logNoHostOnce();

    QPointer<PsMainWindow> m_window;
    engine::Log* m_log;
    QMenu m_menu;
    QAction* m_openAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_gameModeAction = nullptr;
    bool m_noHostLogged = false;
    bool m_hiddenOnce = false;
    std::function<void()> m_showWindow;
};
