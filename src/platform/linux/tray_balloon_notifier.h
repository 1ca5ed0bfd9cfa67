#pragma once

#include "platform/notifier.h"

#include <QPointer>
#include <QSystemTrayIcon>

// Shows messages as the tray icon's balloon, while a tray host shows the icon.
class TrayBalloonNotifier : public Notifier {
public:
    // The tray may come later than the notifier (it is built with the window).
    void setTray(QSystemTrayIcon* tray) { m_tray = tray; }

    bool showMessage(const QString& title, const QString& text) override;
    bool isAvailable() const override;

private:
    QPointer<QSystemTrayIcon> m_tray;
};
