/*
 * Passes each message down the list until one notifier is available and shows it; null entries are
 * skipped.
 */
#include "platform/notifier_chain.h"

bool NotifierChain::showMessage(const QString& title, const QString& text)
{
    for (Notifier* notifier : m_notifiers) {
        if (notifier && notifier->isAvailable() && notifier->showMessage(title, text))
            return true;
    }
    return false;
}

bool NotifierChain::isAvailable() const
{
    for (const Notifier* notifier : m_notifiers) {
        if (notifier && notifier->isAvailable())
            return true;
    }
    return false;
}
