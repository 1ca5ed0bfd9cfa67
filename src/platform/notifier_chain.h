#pragma once

#include "platform/notifier.h"

#include <QList>

// Shows each message through the first notifier that is available and takes it:
// desktop notifications, else the tray balloon, else the log. Notifiers not owned.
class NotifierChain : public Notifier {
public:
    explicit NotifierChain(const QList<Notifier*>& notifiers)
        : m_notifiers(notifiers)
    {
    }

    bool showMessage(const QString& title, const QString& text) override;
    bool isAvailable() const override;

private:
    QList<Notifier*> m_notifiers;
};
