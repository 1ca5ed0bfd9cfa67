/*
 * Binds the page's keeper commands to handlers that read, back up, restore and prune per-device
 * state, and passes profile work on to a ProfileSwitcher. Each handler takes the request's
 * "Version" as the device key and finds the device in either the sessions' listing or the keeper's
 * present list. It answers through the reply callback with true and a payload, or false and a
 * message that starts with the command name. The store, keeper and switcher are shared: the
 * switcher works over the same store, in a "profiles" folder under the store's folder. Pruning
 * holds the store's write lock while it removes files.
 */
#include "keeper/keeper_commands.h"

#include "devices/device_map.h"
#include "session/device_sessions.h"
#include "session/device_store.h"
#include "keeper/device_settings.h"
#include "keeper/keeper.h"
#include "profiles/drive_resources.h"
#include "profiles/function_map.h"
#include "keeper/region_words.h"
#include "window/files/file_open.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

// m_switcher is declared after m_store in the class, so m_store is already bound when the switcher
// is built from it; putting m_switcher before m_store would give the switcher an unbound
// reference.
KeeperCommands::KeeperCommands(DeviceSessions& sessions, Keeper& keeper, const QString& backupFolder, QObject* parent)
    : QObject(parent)
    , m_sessions(sessions)
    , m_store(sessions.store())
    , m_keeper(keeper)
    , m_backupFolder(backupFolder)
    , m_switcher(m_store, keeper, m_store.folder() + QStringLiteral("/profiles"))
{
    // A signal-to-signal connection: the switcher's host events leave through this object, so
    // listeners connect here only.
    connect(&m_switcher, &ProfileSwitcher::hostEvent, this, &KeeperCommands::hostEvent);
}

KeeperCommands::~KeeperCommands() = default;

// The names are the exact strings the pages send; the profile handlers are defined in
// keeper_profile_commands.cpp.
void KeeperCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("GetDeviceStore"), this, &KeeperCommands::GetDeviceStore);
    dispatcher.route(QStringLiteral("GetDeviceSettings"), this, &KeeperCommands::GetDeviceSettings);
    dispatcher.route(QStringLiteral("BackupDevice"), this, &KeeperCommands::BackupDevice);
    dispatcher.route(QStringLiteral("RestoreDevice"), this, &KeeperCommands::RestoreDevice);
    dispatcher.route(QStringLiteral("PruneDeviceStore"), this, &KeeperCommands::PruneDeviceStore);
    dispatcher.route(QStringLiteral("ListProfiles"), this, &KeeperCommands::ListProfiles);
    dispatcher.route(QStringLiteral("SaveProfile"), this, &KeeperCommands::SaveProfile);
    dispatcher.route(QStringLiteral("ActivateProfile"), this, &KeeperCommands::ActivateProfile);
    dispatcher.route(QStringLiteral("DeleteProfile"), this, &KeeperCommands::DeleteProfile);
    dispatcher.route(QStringLiteral("RenameProfile"), this, &KeeperCommands::RenameProfile);
    dispatcher.route(QStringLiteral("GetProfileRules"), this, &KeeperCommands::GetProfileRules);
    dispatcher.route(QStringLiteral("SetProfileRules"), this, &KeeperCommands::SetProfileRules);
}

// Looks up the current listing first and refreshes the sessions only on a miss, so a device
// plugged in since the last listing is found on the second try; still absent, the result is an
// empty object.
QJsonObject KeeperCommands::deviceFor(const QString& key) const
{
    QJsonObject device = m_sessions.devices().find(key);
    if (device.isEmpty()) {
        m_sessions.refresh();
        device = m_sessions.devices().find(key);
    }
    return device;
}

void KeeperCommands::GetDeviceStore(const QJsonObject& request, ReplyFn reply)
{
    const QString key = commandArgument(request, QStringLiteral("Version"));
    // The identity built from the found device decides the outcome; one that is not valid ends the
    // command.
    const DeviceIdentity identity = DeviceIdentity::fromDevice(deviceFor(key));
    if (!identity.isValid()) {
        reply(false, QStringLiteral("GetDeviceStore failed: no device ") + key);
        return;
    }
    QString error;
    // A store file that cannot be loaded or is refused ends the command with the store's own
    // message.
    const auto state = m_store.load(m_store.resolve(identity), &error);
    if (!state) {
        reply(false, QStringLiteral("GetDeviceStore failed: ") + error);
        return;
    }
    reply(true, QString::fromUtf8(QJsonDocument(state->toJson()).toJson(QJsonDocument::Compact)));
}

void KeeperCommands::GetDeviceSettings(const QJsonObject& request, ReplyFn reply)
{
    const QString key = commandArgument(request, QStringLiteral("Version"));
    // Called only for its refresh on an unlisted key; its result is dropped, and the session
    // lookup below decides.
    deviceFor(key);
    const auto session = m_sessions.session(key);
    if (!session) {
        reply(false, QStringLiteral("GetDeviceSettings failed: no device ") + key);
        return;
    }
    QString error;
    // A refused store file leaves what the device and the model's table say.
    const auto wanted = m_store.load(session->identity, &error);
    // A failed store load is only logged; wanted stays empty and the settings are built without
    // it.
    if (!wanted)
        qWarning().noquote() << "GetDeviceSettings:" << error;
    // A failed profile load is not reported; the active profile name then passes on as an empty
    // string.
    const auto profiles = m_switcher.book().load(session->identity, &error);
    // The function map is built once, on the first call, and then kept; initResources runs before
    // the resource is read.
    if (!m_functionMap) {
        drive::initResources();
        m_functionMap = std::make_unique<FunctionMap>();
        m_functionMap->parse(drive::readResource(QStringLiteral("D2.0")));
    }
    const QJsonObject settings = readDeviceSettings(
        *session, m_sessions.reader(), wanted, profiles ? profiles->active : QString(), *m_functionMap);
    reply(true, QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)));
}

std::optional<QString> KeeperCommands::backupName(const QString& filePath, QString* error) const
{
    // The folder is made before the name is checked, so it exists even when the name is refused.
    if (!QDir().mkpath(m_backupFolder)) {
        *error = QStringLiteral("the backup folder cannot be made");
        return std::nullopt;
    }
    // The cleaned name is returned as is; error is written only when cleanRelativeName refuses the
    // path.
    const auto name = files::cleanRelativeName(filePath);
    if (!name)
        *error = QStringLiteral("the file name must name a file inside the backups folder");
    return name;
}

void KeeperCommands::BackupDevice(const QJsonObject& request, ReplyFn reply)
{
    const auto failed = [&reply](const QString& why) { reply(false, QStringLiteral("BackupDevice failed: ") + why); };
    QString error;
    // The file name is checked before the device is touched, so a bad path fails without reading
    // device memory.
    const auto name = backupName(commandArgument(request, QStringLiteral("FilePath")), &error);
    if (!name)
        return failed(error);
    const QString key = commandArgument(request, QStringLiteral("Version"));
    // The present list is refreshed before the lookup, so a device attached since the last refresh
    // is found.
    m_keeper.refreshPresent();
    const DeviceIdentity identity = DeviceIdentity::fromDevice(m_keeper.present().find(key));
    if (!identity.isValid())
        return failed(QStringLiteral("no device ") + key);
    const auto backup = readDeviceBackup(m_keeper.reader(), key, identity, &error);
    if (!backup)
        return failed(error);
    if (!files::writeBeneath(m_backupFolder, *name, backup->toFile(), &error))
        return failed(QStringLiteral("cannot write ") + error);
    reply(true, QStringLiteral("BackupDevice success"));
}

void KeeperCommands::RestoreDevice(const QJsonObject& request, ReplyFn reply)
{
    const auto failed = [&reply](const QString& why) { reply(false, QStringLiteral("RestoreDevice failed: ") + why); };
    QString error;
    const auto name = backupName(commandArgument(request, QStringLiteral("FilePath")), &error);
    if (!name)
        return failed(error);
    // The read is capped at eight times the largest memory a backup holds; a larger file fails
    // here, before parsing.
    const files::FileRead file = files::readBeneath(m_backupFolder, *name, 8 * DeviceBackup::MaxMemorySize);
    if (!file.ok())
        return failed(QStringLiteral("cannot read ") + file.error);
    const auto backup = DeviceBackup::fromFile(file.bytes, &error);
    if (!backup)
        return failed(error);

    const QString key = commandArgument(request, QStringLiteral("Version"));
    m_keeper.refreshPresent();
    const QJsonObject device = m_keeper.present().find(key);
    const DeviceIdentity identity = DeviceIdentity::fromDevice(device);
    if (!identity.isValid())
        return failed(QStringLiteral("no device ") + key);
    // A model mismatch is refused outright; a serial mismatch, below, can still be overridden.
    if (backup->identity.model != identity.model)
        return failed(QStringLiteral("the backup is of a %1, not of a %2").arg(backup->identity.model, identity.model));
    // The device is read in full so that its memory size can be compared and, on a dry run, diffed
    // against the backup.
    const auto current = readDeviceBackup(m_keeper.reader(), key, identity, &error);
    if (!current)
        return failed(error);
    if (current->memory.size() != backup->memory.size())
        return failed(QStringLiteral("the backup holds %1 bytes of memory, the device %2")
                          .arg(backup->memory.size())
                          .arg(current->memory.size()));

    // Only the exact text "true" selects a dry run; any other value restores.
    if (commandArgument(request, QStringLiteral("DryRun")) == QLatin1String("true")) {
        const RegionWords words = RegionWords::forModel(identity.model);
        QJsonArray differences;
        // Each differing stretch becomes one object, with its offset in hex (offset 256 gives
        // "100") and its old and new bytes as hex text.
        for (const Stretch& stretch : backupDifferences(*backup, *current)) {
            differences.append(QJsonObject { { QStringLiteral("region"), Stretch::regionName(stretch.region) },
                { QStringLiteral("offset"), QString::number(stretch.offset, 16) },
                { QStringLiteral("old"), QString::fromLatin1(stretch.old.toHex()) },
                { QStringLiteral("new"), QString::fromLatin1(stretch.wanted.toHex()) },
                { QStringLiteral("what"), words.describe(stretch) } });
        }
        reply(true, QString::fromUtf8(QJsonDocument(differences).toJson(QJsonDocument::Compact)));
        return;
    }
    // The serial names the device: a backup of another one of the same model is restored only on request.
    const QString serial = device.value(QLatin1String("Sn")).toString();
    if (backup->identity.serial != serial && commandArgument(request, QStringLiteral("Confirm")) != QLatin1String("true"))
        return failed(QStringLiteral("the backup is of the device with serial %1, this one has %2; send Confirm true "
                                     "to restore it anyway")
                          .arg(backup->identity.serial, serial));
    // restore returns the number of stretches written, or a negative value with error set.
    const int written = m_keeper.restore(key, *backup, &error);
    if (written < 0)
        return failed(error);
    reply(true, QStringLiteral("RestoreDevice success: %1 stretches written").arg(written));
}

void KeeperCommands::PruneDeviceStore(const QJsonObject&, ReplyFn reply)
{
    m_keeper.refreshPresent();
    QVector<DeviceIdentity> present;
    const DeviceMapData devices = m_keeper.present().devices();
    // The store identity of each present device is collected so that prune keeps those devices
    // whatever their age.
    for (const DeviceInfo& device : devices)
        present.append(m_keeper.storeIdentity(device.key().toString()));
    // The lock is held across the prune and the profile removals, so a switch writing the store
    // cannot interleave with them.
    QMutexLocker lock(&m_store.writeLock());
    // The cutoff is 365 days before the current UTC time.
    const QVector<DeviceIdentity> removed = m_store.prune(QDateTime::currentDateTimeUtc().addDays(-365), present);
    for (const DeviceIdentity& identity : removed) {
        // A failed profile removal is only logged, and the reply's count still counts that device
        // as removed.
        if (!m_switcher.book().remove(identity))
            qWarning().noquote() << "device store: the profiles of" << identity.fileStem() << "could not be removed";
    }
    reply(true, QStringLiteral("PruneDeviceStore success: %1 devices removed").arg(removed.size()));
}
