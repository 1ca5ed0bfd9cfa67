#pragma once

#include <QString>
#include <QStringList>

// The keyboard layouts the desktop has configured, and which one is active.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout();
    // Configured layout names ("us", "de", ...); empty when unknown or there is no keyboard.
    virtual QStringList layouts() = 0;
    // The active layout's name; empty when unknown.
    virtual QString currentLayout() = 0;
    // Makes the named layout active for the desktop; false when it is not configured or cannot be switched.
    virtual bool activate(const QString& layout) = 0;
};
