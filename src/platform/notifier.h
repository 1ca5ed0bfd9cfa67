#pragma once

#include <QString>

// Shows short messages to the user outside the pages (results of device
// writes, mode switches). Called on the GUI thread only.
class Notifier {
public:
    virtual ~Notifier();

    // Shows text under title; false when it could not be shown (nothing to show it on).
    virtual bool showMessage(const QString& title, const QString& text) = 0;
    // True when a message shown now would reach the user.
    virtual bool isAvailable() const = 0;
};
