#pragma once

#include "platform/notifier.h"

#include <QStringList>

// Records every message; showMessage answers what setAvailable chose (true by default).
class FakeNotifier : public Notifier {
public:
    bool showMessage(const QString& title, const QString& text) override;
    bool isAvailable() const override { return m_available; }

    void setAvailable(bool available) { m_available = available; }
    // Texts shown so far, oldest first; titles are kept apart in titles().
    const QStringList& messages() const { return m_messages; }
    const QStringList& titles() const { return m_titles; }
    void clear();

private:
    bool m_available = true;
    QStringList m_messages;
    QStringList m_titles;
};
