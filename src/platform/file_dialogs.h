#pragma once

#include <QString>

class QWidget;

// The desktop's modal file dialogs.
class FileDialogs {
public:
    virtual ~FileDialogs();
    // The file the user chose to save to; empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
        = 0;
    // The existing file the user chose to open; empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
        = 0;
};
