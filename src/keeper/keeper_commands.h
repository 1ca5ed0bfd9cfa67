#pragma once

#include "commands/command_dispatcher.h"
#include "keeper/profile_switcher.h"

#include <QJsonObject>
#include <QObject>
#include <QVariantList>

#include <memory>
#include <optional>

class ActiveWindow;
class FunctionMap;
class DeviceSessions;
class DeviceStore;
class Keeper;

// The page commands on the settings that survive: "GetDeviceStore" (the device's
// wanted state), "BackupDevice" and "RestoreDevice", and the named profiles. A device
// is named by its "Version", as the device list gives it.
class KeeperCommands : public QObject {
    Q_OBJECT
public:
    // backupFolder: where backup files live.
    KeeperCommands(DeviceSessions& sessions, Keeper& keeper, const QString& backupFolder, QObject* parent = nullptr);
    ~KeeperCommands() override;

    void registerWith(CommandDispatcher& dispatcher);

    // success: the wanted state as compact JSON; failure for an unknown device or a refused store file.
    void GetDeviceStore(const QJsonObject& request, ReplyFn reply);
    // success: what the device holds now, in the pages' request terms (see device_settings.h);
    // failure "GetDeviceSettings failed: no device V".
    void GetDeviceSettings(const QJsonObject& request, ReplyFn reply);
    // Writes the device's whole memory and properties to "FilePath" in the backup folder.
    void BackupDevice(const QJsonObject& request, ReplyFn reply);
    // "DryRun" true: success with the differences as a JSON array; else writes them, verified. A backup
    // of another model is refused; one of another serial needs "Confirm" true.
    void RestoreDevice(const QJsonObject& request, ReplyFn reply);

    // Forgets the devices not seen for a year that are not present now: their store files, pending
    // restores and profiles. success "PruneDeviceStore success: N devices removed".
    void PruneDeviceStore(const QJsonObject& request, ReplyFn reply);

    // Named profiles (keeper_profile_commands.cpp). success: `[{"active": bool, "name": ...}, ...]` in name order.
    void ListProfiles(const QJsonObject& request, ReplyFn reply);
    // The device's settings become the profile "Name" (made or replaced) and the active one.
    void SaveProfile(const QJsonObject& request, ReplyFn reply);
    // The profile becomes the device's settings; what differs on the device is written, verified.
    void ActivateProfile(const QJsonObject& request, ReplyFn reply);
    void DeleteProfile(const QJsonObject& request, ReplyFn reply);
    // "Name" becomes "NewName"; rules naming the profile follow it.
    void RenameProfile(const QJsonObject& request, ReplyFn reply);
    // success: the rules as a JSON array of {"Version", "profile", "program"}.
    void GetProfileRules(const QJsonObject& request, ReplyFn reply);
    // "Rules": that array (or its JSON text) replaces the rules; an empty "program" is the device's
    // default. The rules apply at once to the program in front.
    void SetProfileRules(const QJsonObject& request, ReplyFn reply);

    // Switches profiles by the rules whenever the active program changes. Not owned.
    void setActiveWindow(ActiveWindow* window);
    // A switch by the rules is waiting or running (the console waits for it before it ends).
    bool isSwitching() const { return m_switcher.isSwitching(); }

signals:
    void hostEvent(const QString& name, const QVariantList& args);

private:
    // The device object for a page's key: the latest listing, else a new one.
    QJsonObject deviceFor(const QString& key) const;
    // The backup file's path for a page's "FilePath", or nothing (with error) when it leaves the folder.
    // The page's name for a file in the backups folder (made when missing), in its plain form.
    std::optional<QString> backupName(const QString& filePath, QString* error) const;
    // The present device named by the request's "Version" (its key) and its store identity; nothing,
    // with error, for an unknown device.
    std::optional<DeviceIdentity> presentDevice(const QJsonObject& request, QString* key, QString* error);

    DeviceSessions& m_sessions;
    // Reads button records back on the GUI thread (the switcher's own map serves its thread).
    std::unique_ptr<FunctionMap> m_functionMap;
    DeviceStore& m_store;
    Keeper& m_keeper;
    QString m_backupFolder;
    ProfileSwitcher m_switcher;
};
