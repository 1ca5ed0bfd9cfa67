#include "platform/linux/tray_balloon_notifier.h"

namespace {
// Long enough to be read; a hint of a few milliseconds would take the balloon away at once.
constexpr int kBalloonMs = 10000;
} // namespace

bool TrayBalloonNotifier::isAvailable() const
{
    return m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()
        && QSystemTrayIcon::supportsMessages();
}

bool TrayBalloonNotifier::showMessage(const QString& title, const QString& text)
{
    if (!isAvailable())
        return false;
    m_tray->showMessage(title, text, QSystemTrayIcon::Information, kBalloonMs);
    return true;
}
