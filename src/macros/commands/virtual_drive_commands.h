#pragma once

#include "commands/command_dispatcher.h"

#include <QJsonObject>
#include <QObject>
#include <QVariantList>

class GameMode;
class Notifier;

// The page commands of game mode: "RefreshVirtualDrive" (the filter's map), "GetVirtualDeviceStatus",
// "GetGameMode" and "SetGameMode" (on or off, and the mode). Mode switches reach the page as
// "OnBrowserMsg" with SwitchMode("n"); every change of the state as "GameModeChanged".
class VirtualDriveCommands : public QObject {
    Q_OBJECT
public:
    // choiceFile: where the person's last on/off choice is kept ("" keeps none).
    VirtualDriveCommands(GameMode& gameMode, Notifier* notifier, QString choiceFile = QString(), QObject* parent = nullptr);

    // The person's last choice: on unless they turned game mode off (and a start should follow it).
    static bool rememberedOn(const QString& choiceFile);
    // Game mode on or off as the person asked (the page, the tray); the choice is kept for the next start.
    bool turn(bool on);

    void registerWith(CommandDispatcher& dispatcher);

    void RefreshVirtualDrive(const QJsonObject& request, ReplyFn reply);
    void GetVirtualDeviceStatus(const QJsonObject& request, ReplyFn reply);
    // Success: the state object as compact JSON.
    void GetGameMode(const QJsonObject& request, ReplyFn reply);
    // "On" (true/false) and/or "Mode" (-1..2); success: the state object after the change.
    void SetGameMode(const QJsonObject& request, ReplyFn reply);

    // {"On": bool, "Mode": -1..2, "Devices": [names of the devices taken]}.
    static QJsonObject stateObject(const GameMode& gameMode);

signals:
    void hostEvent(const QString& name, const QVariantList& args);

private:
    void onModeSwitched(int mode);
    // Sends "GameModeChanged" when the state differs from the one the pages heard last.
    void onChanged();

    GameMode& m_gameMode;
    Notifier* m_notifier;
    QString m_choiceFile;
    QJsonObject m_announced;
};
