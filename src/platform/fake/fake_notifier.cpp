/*
 * A notifier that is not available drops each message and answers false; otherwise the title and
 * text go into parallel lists.
 */
#include "platform/fake/fake_notifier.h"

bool FakeNotifier::showMessage(const QString& title, const QString& text)
{
    if (!m_available)
        return false;
    m_titles.append(title);
    m_messages.append(text);
    return true;
}

void FakeNotifier::clear()
{
    m_messages.clear();
    m_titles.clear();
}
