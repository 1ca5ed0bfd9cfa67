#pragma once

#include "commands/command_dispatcher.h"

#include <QObject>
#include <QVariantList>

class GameMode;
class Notifier;

// "RefreshVirtualDrive" and "GetVirtualDeviceStatus": the page's map for the game-mode filter
// and the state of the virtual devices. Mode switches reach the page as "OnBrowserMsg".
class VirtualDriveCommands : public QObject {
    Q_OBJECT
public:
    VirtualDriveCommands(GameMode& gameMode, Notifier* notifier, QObject* parent = nullptr);

    void registerWith(CommandDispatcher& dispatcher);

    void RefreshVirtualDrive(const QJsonObject& request, ReplyFn reply);
    void GetVirtualDeviceStatus(const QJsonObject& request, ReplyFn reply);

signals:
    void hostEvent(const QString& name, const QVariantList& args);

private:
    void onModeSwitched(int mode);

    GameMode& m_gameMode;
    Notifier* m_notifier;
};
