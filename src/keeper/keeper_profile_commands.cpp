// The named-profile commands of KeeperCommands.
#include "devices/device_map.h"
#include "session/device_store.h"
#include "keeper/keeper.h"
#include "keeper/keeper_commands.h"
#include "window/files/folder_lock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

// Sets *key in every case, even when the identity check fails, so callers can still name the
// device in an error.
std::optional<DeviceIdentity> KeeperCommands::presentDevice(const QJsonObject& request, QString* key, QString* error)
{
    *key = commandArgument(request, QStringLiteral("Version"));
    // The present list is refreshed first, so storeIdentity sees devices attached since the last
    // refresh.
    m_keeper.refreshPresent();
    const DeviceIdentity identity = m_keeper.storeIdentity(*key);
    if (!identity.isValid()) {
        *error = QStringLiteral("no device ") + *key;
        return std::nullopt;
    }
    return identity;
}

void KeeperCommands::ListProfiles(const QJsonObject& request, ReplyFn reply)
{
    QString key, error;
    const auto identity = presentDevice(request, &key, &error);
    // Without an identity, profiles stays empty and the error already set by presentDevice is
    // reported.
    const auto profiles = identity ? m_switcher.book().load(*identity, &error) : std::nullopt;
    if (!profiles)
        return reply(false, QStringLiteral("ListProfiles failed: ") + error);
    QJsonArray list;
    // Entries follow byName's iteration order; "active" is true only for the key equal to the
    // active name, so an empty active name marks none.
    for (auto it = profiles->byName.cbegin(); it != profiles->byName.cend(); ++it)
        list.append(QJsonObject { { QStringLiteral("name"), it.key() }, { QStringLiteral("active"), it.key() == profiles->active } });
    reply(true, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

void KeeperCommands::SaveProfile(const QJsonObject& request, ReplyFn reply)
{
    QString key, error;
    const auto identity = presentDevice(request, &key, &error);
    // The || short-circuits: save runs only once the device is known, and both failures share one
    // error message.
    if (!identity || !m_switcher.save(key, *identity, commandArgument(request, QStringLiteral("Name")), &error))
        return reply(false, QStringLiteral("SaveProfile failed: ") + error);
    reply(true, QStringLiteral("SaveProfile success"));
}

void KeeperCommands::ActivateProfile(const QJsonObject& request, ReplyFn reply)
{
    QString key, error;
    const auto identity = presentDevice(request, &key, &error);
    // -1 stands for an unknown device, so it takes the same failure path as a negative count from
    // activate.
    const int written
        = identity ? m_switcher.activate(key, *identity, commandArgument(request, QStringLiteral("Name")), &error) : -1;
    if (written < 0)
        return reply(false, QStringLiteral("ActivateProfile failed: ") + error);
    reply(true, QStringLiteral("ActivateProfile success: %1 stretches written").arg(written));
}

void KeeperCommands::DeleteProfile(const QJsonObject& request, ReplyFn reply)
{
    const auto failed = [&reply](const QString& why) { reply(false, QStringLiteral("DeleteProfile failed: ") + why); };
    const QString asked = commandArgument(request, QStringLiteral("Name"));
    // A name that checkedName refuses is still looked up as typed, so it fails with "no profile"
    // instead of a name-rule message.
    const QString name = ProfileBook::checkedName(asked).value_or(asked);
    // A switch on its own thread rewrites the profile file too (its active profile): one at a time.
    QMutexLocker lock(&m_store.writeLock());
    const FolderLock folderLock(m_switcher.book().folder()); // another process may change the file too
    QString key, error;
    // The device is looked up only after both locks are held, so the file it loads cannot change
    // before it is saved.
    const auto identity = presentDevice(request, &key, &error);
    auto profiles = identity ? m_switcher.book().load(*identity, &error) : std::nullopt;
    if (!profiles)
        return failed(error);
    // remove returns how many entries went, so zero means the name was not there.
    if (!profiles->byName.remove(name))
        return failed(QStringLiteral("no profile ") + name);
    const bool wasActive = profiles->active == name;
    if (wasActive)
        profiles->active.clear();
    if (!m_switcher.book().save(*identity, *profiles, &error))
        return failed(error);
    // A rule naming a profile that is gone would never switch.
    m_switcher.renameInRules(key, name, QString());
    // The reply goes out before the event, so the page sees success before it hears the profile
    // change.
    reply(true, QStringLiteral("DeleteProfile success"));
    if (wasActive) // no profile is the active one now
        emit hostEvent(QStringLiteral("ProfileActivated"), QVariantList { key, QString() });
}

void KeeperCommands::RenameProfile(const QJsonObject& request, ReplyFn reply)
{
    const auto failed = [&reply](const QString& why) { reply(false, QStringLiteral("RenameProfile failed: ") + why); };
    const QString asked = commandArgument(request, QStringLiteral("Name"));
    // The old name may fall back to the raw text, but the new one must pass checkedName, so every
    // name saved passes the name rule.
    const QString name = ProfileBook::checkedName(asked).value_or(asked);
    const std::optional<QString> checkedNew
        = ProfileBook::checkedName(commandArgument(request, QStringLiteral("NewName")));
    if (!checkedNew)
        return failed(ProfileBook::nameRule());
    const QString& newName = *checkedNew;
    QMutexLocker lock(&m_store.writeLock()); // as in DeleteProfile
    const FolderLock folderLock(m_switcher.book().folder());
    QString key, error;
    const auto identity = presentDevice(request, &key, &error);
    auto profiles = identity ? m_switcher.book().load(*identity, &error) : std::nullopt;
    if (!profiles)
        return failed(error);
    if (!profiles->byName.contains(name))
        return failed(QStringLiteral("no profile ") + name);
    if (profiles->byName.contains(newName))
        return failed(QStringLiteral("a profile ") + newName + QStringLiteral(" exists already"));
    // take removes the state under the old name and insert files it under the new one, so the
    // entry is moved, not copied.
    profiles->byName.insert(newName, profiles->byName.take(name));
    const bool wasActive = profiles->active == name;
    if (wasActive)
        profiles->active = newName;
    if (!m_switcher.book().save(*identity, *profiles, &error))
        return failed(error);
    m_switcher.renameInRules(key, name, newName);
    reply(true, QStringLiteral("RenameProfile success"));
    if (wasActive) // the active profile has another name now
        emit hostEvent(QStringLiteral("ProfileActivated"), QVariantList { key, newName });
}

// The request is ignored: one rules list serves all devices.
void KeeperCommands::GetProfileRules(const QJsonObject&, ReplyFn reply)
{
    QString error;
    const auto rules = m_switcher.book().rules(&error);
    if (!rules)
        return reply(false, QStringLiteral("GetProfileRules failed: ") + error);
    reply(true, QString::fromUtf8(QJsonDocument(ProfileBook::rulesToJson(*rules)).toJson(QJsonDocument::Compact)));
}

void KeeperCommands::SetProfileRules(const QJsonObject& request, ReplyFn reply)
{
    const auto failed = [&reply](const QString& why) { reply(false, QStringLiteral("SetProfileRules failed: ") + why); };
    // commandArray yields nothing when "Rules" is neither an array nor JSON text of one.
    const auto list = commandArray(request, QStringLiteral("Rules"));
    if (!list)
        return failed(QStringLiteral("Rules: not an array"));
    QString error;
    const auto rules = ProfileBook::parseRules(*list, &error);
    if (!rules)
        return failed(error);
    if (!m_switcher.book().setRules(*rules, &error))
        return failed(error);
    reply(true, QStringLiteral("SetProfileRules success"));
    // The new rules are applied to the program in front only after the reply has gone.
    m_switcher.followActiveProgram();
}

void KeeperCommands::setActiveWindow(ActiveWindow* window)
{
    m_switcher.setActiveWindow(window);
}
