/*
 * Logs each notification at info level, unquoted, and always reports success.
 */
#include "platform/linux/log_notifier.h"

#include <QDebug>

bool LogNotifier::showMessage(const QString& title, const QString& text)
{
    qInfo().noquote() << "Notification" << title << ":" << text;
    return true;
}
