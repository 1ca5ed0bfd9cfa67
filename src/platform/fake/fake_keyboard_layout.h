#pragma once

#include "platform/keyboard_layout.h"

// Layouts in memory ("de" active, "us" configured, unless told otherwise); records activations.
class FakeKeyboardLayout : public KeyboardLayout {
public:
    QStringList layouts() override { return m_layouts; }
    QString currentLayout() override { return m_current; }
    bool activate(const QString& layout) override;

    void setLayouts(const QStringList& layouts) { m_layouts = layouts; }
    const QStringList& requests() const { return m_requests; }

private:
    QStringList m_layouts { QStringLiteral("de"), QStringLiteral("us") };
    QString m_current = QStringLiteral("de");
    QStringList m_requests;
};
