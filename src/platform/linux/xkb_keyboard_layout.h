#pragma once

#include "platform/keyboard_layout.h"
#include "platform/linux/x11_connection.h"

// Layouts from the root window's _XKB_RULES_NAMES; switching locks the XKB
// group of the named layout on the core keyboard.
class XkbKeyboardLayout : public KeyboardLayout {
public:
    QStringList layouts() override;
    QString currentLayout() override;
    bool activate(const QString& layout) override;

private:
    X11Connection m_x11;
};
