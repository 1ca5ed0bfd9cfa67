#pragma once

#include "commands/command_dispatcher.h"

#include <QObject>

class Notifier;
class ProcessLauncher;

// Programs, addresses and packages the page asks for, and the client update.
// Every path a page names is taken below the application folder only.
class ProgramCommands : public QObject {
    Q_OBJECT
public:
    // appFolder: the application folder; updater: the update program's file name in it.
    ProgramCommands(ProcessLauncher& launcher, QString appFolder, QString updater = QStringLiteral("Updater"),
        QObject* parent = nullptr);

    void OpenUrl(const QJsonObject& request, ReplyFn reply);
    void OpenEXE(const QJsonObject& request, ReplyFn reply);
    void UnPackFile(const QJsonObject& request, ReplyFn reply);
    void ExecuteUpdateClient(const QJsonObject& request, ReplyFn reply);
    void DownloadFile(const QJsonObject& request, ReplyFn reply);

    // The page-requested package extraction: FileName (read, then deleted) into UnPath, both below the application
    // folder.
    bool UnPack(const QString& fileName, const QString& unPath);

    void registerWith(CommandDispatcher& dispatcher);

    // The client's files belong to the system's package manager: "ExecuteUpdateClient" then
    // answers "-1" and tells the user through notifier (not owned) to update with the package
    // manager, as replacing those files would leave the package database wrong.
    void setPackageManaged(Notifier* notifier);

signals:
    // "RefreshUpdateState" with "-1" or "60".
    void hostEvent(const QString& name, const QVariantList& args);
    // The update is unpacked and the updater runs: the client should write its files and quit.
    void updaterStarted();

private:
    QString updateFolder() const;

    ProcessLauncher& m_launcher;
    QString m_appFolder;
    bool m_packageManaged = false;
    Notifier* m_notifier = nullptr;
    QString m_updater;
};
