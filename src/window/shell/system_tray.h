#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

class PsMainWindow;
namespace engine {
class Log;
}

// The client's place in the notification area, with a two-item menu. While a
// tray host runs, closing the main window hides it there and the icon brings
// it back; with none, closing the window quits (it could not be reached again),
// and the log says so once.
class SystemTray : public QSystemTrayIcon {
    Q_OBJECT
public:
    // Parented to window, whose closes it watches; log may be null.
    SystemTray(PsMainWindow* window, engine::Log* log);

    QMenu* menu() { return &m_menu; }
    QAction* openAction() const { return m_openAction; }
    QAction* quitAction() const { return m_quitAction; }
    // Whether a tray host shows the icon now.
    static bool hostAvailable();

signals:
    void showWidget();
    void closeApp();

public slots:
    void doshowWidget() { emit showWidget(); }
    void docloseApp() { emit closeApp(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void logNoHostOnce();

    QPointer<PsMainWindow> m_window;
    engine::Log* m_log;
    QMenu m_menu;
    QAction* m_openAction = nullptr;
    QAction* m_quitAction = nullptr;
    bool m_noHostLogged = false;
};
