#pragma once

#include "commands/command_dispatcher.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class FileDialogs;

// The file-dialog commands and the software-macro files saved and loaded through them.
class DialogCommands : public QObject {
    Q_OBJECT
public:
    // homeFolder: where the dialogs start ("/Documents" below it); parent: the dialogs' owner window.
    DialogCommands(FileDialogs& dialogs, QWidget* parent, QString homeFolder);

    void saveFileDialog(const QJsonObject& request, ReplyFn reply);
    void OpenFileDialog(const QJsonObject& request, ReplyFn reply);
    void openFileDialogEx(const QJsonObject& request, ReplyFn reply);
    void SaveCommand(const QJsonObject& request, ReplyFn reply);
    void LoadCommand(const QJsonObject& request, ReplyFn reply);

    void registerWith(CommandDispatcher& dispatcher);

signals:
    // The user chose this file to open with "OpenFileDialog".
    void fileChosen(const QString& path);

private:
    QString documents() const;

    FileDialogs& m_dialogs;
    QPointer<QWidget> m_parent;
    QString m_home;
};
