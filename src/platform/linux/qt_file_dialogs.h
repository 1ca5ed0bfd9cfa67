#pragma once

#include "platform/file_dialogs.h"

// The desktop's file dialogs through QFileDialog, modal over their parent, with no extra options.
class QtFileDialogs : public FileDialogs {
public:
    QString saveFileName(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;
    QString openFileName(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;
};
