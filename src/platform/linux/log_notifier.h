#pragma once

#include "platform/notifier.h"

// Stands in for the tray balloon: writes each message to the log.
class LogNotifier : public Notifier {
public:
    bool showMessage(const QString& title, const QString& text) override;
    bool isAvailable() const override { return true; }
};
