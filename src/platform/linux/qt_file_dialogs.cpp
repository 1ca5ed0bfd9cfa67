/*
 * Forwards both requests to QFileDialog's static helpers, which block until the user chooses and
 * return an empty string on cancel.
 */
#include "platform/linux/qt_file_dialogs.h"

#include <QFileDialog>

QString QtFileDialogs::saveFileName(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString QtFileDialogs::openFileName(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}
