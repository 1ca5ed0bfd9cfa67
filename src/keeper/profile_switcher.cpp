#include "keeper/profile_switcher.h"

#include "keeper/device_backup.h"
#include "keeper/device_settings.h"
#include "profiles/drive_resources.h"
#include "profiles/function_map.h"
#include "session/device_reader.h"
#include "session/device_store.h"
#include "keeper/keeper.h"
#include "platform/active_window.h"
#include "window/files/folder_lock.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace {

bool refuseWith(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// The baseline's bytes of the region at address, where it holds all of them; else the region as it is.
QByteArray bytesBefore(const WantedState& baseline, quint32 address, const QByteArray& bytes)
{
    for (auto m = baseline.memory.cbegin(); m != baseline.memory.cend(); ++m) {
        if (m.key() <= address && quint64(address) + quint64(bytes.size()) <= quint64(m.key()) + quint64(m.value().size()))
            return m.value().mid(int(address - m.key()), bytes.size());
    }
    return bytes;
}

} // namespace

ProfileSwitcher::ProfileSwitcher(DeviceStore& store, Keeper& keeper, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_keeper(keeper)
    , m_book(folder)
{
    m_thread.setObjectName(QStringLiteral("profile switches"));
    m_threadContext.moveToThread(&m_thread);
    m_thread.start();
    // Switches skipped while the update ran, and a device that left the listing for its boot loader.
    connect(&keeper, &Keeper::firmwareUpdateEnded, this, &ProfileSwitcher::followActiveProgram);
}

ProfileSwitcher::~ProfileSwitcher()
{
    m_thread.quit();
    m_thread.wait();
}

const FunctionMap& ProfileSwitcher::functionMap()
{
    if (!m_functionMap) {
        drive::initResources();
        m_functionMap = std::make_unique<FunctionMap>();
        m_functionMap->parse(drive::readResource(QStringLiteral("D2.0")));
    }
    return *m_functionMap;
}

bool ProfileSwitcher::save(const QString& key, const DeviceIdentity& identity, const QString& asked, QString* error)
{
    const std::optional<QString> checked = ProfileBook::checkedName(asked);
    if (!checked)
        return refuseWith(error, ProfileBook::nameRule());
    const QString& name = *checked;
    QMutexLocker lock(&m_store.writeLock());
    // From the read to the write: a console beside the client saves into the same file.
    const FolderLock folderLock(m_book.folder());
    QString why;
    auto profiles = m_book.load(identity, &why);
    if (!profiles) {
        // Kept for a person to look at; the device's profiles start afresh.
        qWarning().noquote() << "profiles: refused" << why << "- moved aside to .bad";
        m_book.setAside(identity);
        profiles = ProfileBook::Profiles();
    }
    if (!profiles->byName.contains(name) && profiles->byName.size() >= ProfileBook::MaxProfiles)
        return refuseWith(error, QStringLiteral("a device keeps at most %1 profiles").arg(ProfileBook::MaxProfiles));
    const auto wanted = m_store.load(identity, error);
    if (!wanted)
        return false;
    WantedState profile = *wanted;
    profile.identity = identity;
    profile.serial.reset(); // the serial number names the device, it is no setting
    profile.lastSeen = QDateTime::currentDateTimeUtc();

    // What the other profiles set and this one does not, as the device holds it now: switching from
    // another profile back to this one then puts those regions back too.
    DeviceReader& reader = m_keeper.reader();
    WantedState others;
    for (auto it = profiles->byName.cbegin(); it != profiles->byName.cend(); ++it) {
        if (it.key() == name)
            continue;
        for (auto p = it->properties.cbegin(); p != it->properties.cend(); ++p) {
            if (profile.properties.contains(p.key()))
                continue;
            const auto bytes = reader.readProperty(key, p.key());
            if (!bytes)
                return refuseWith(error, QStringLiteral("property %1 cannot be read").arg(p.key()));
            if (!bytes->isEmpty()) // the device library cannot write an empty property back
                profile.properties.insert(p.key(), *bytes);
        }
        for (auto m = it->memory.cbegin(); m != it->memory.cend(); ++m)
            others.recordMemory(m.key(), m.value());
    }
    WantedState memory;
    for (auto m = others.memory.cbegin(); m != others.memory.cend(); ++m) {
        const auto bytes = reader.readMemory(key, m.key(), m.value().size());
        if (!bytes)
            return refuseWith(error, QStringLiteral("memory at 0x%1 cannot be read").arg(m.key(), 0, 16));
        memory.recordMemory(m.key(), *bytes);
    }
    for (auto m = profile.memory.cbegin(); m != profile.memory.cend(); ++m)
        memory.recordMemory(m.key(), m.value());
    profile.memory = memory.memory;

    if (!profiles->baseline) {
        const auto device = readDeviceBackup(reader, key, identity, error);
        if (!device)
            return false;
        WantedState baseline;
        baseline.identity = identity;
        baseline.lastSeen = profile.lastSeen;
        baseline.properties = device->properties;
        baseline.recordMemory(0, device->memory);
        profiles->baseline = baseline;
    }
    profiles->byName.insert(name, profile);
    const bool becomesActive = profiles->active != name;
    profiles->active = name;
    if (!m_book.save(identity, *profiles, error))
        return false;
    if (becomesActive)
        emit hostEvent(QStringLiteral("ProfileActivated"), QVariantList { key, name });
    return true;
}

int ProfileSwitcher::activate(const QString& key, const DeviceIdentity& identity, const QString& asked, QString* error)
{
    const QString name = ProfileBook::checkedName(asked).value_or(asked);
    QMutexLocker lock(&m_store.writeLock());
    const FolderLock folderLock(m_book.folder());
    // Checked under the lock: an update that starts waits for the lock, so none starts from here on.
    if (m_keeper.isFirmwareRunning()) {
        refuseWith(error, QStringLiteral("a firmware update runs; try again when it has ended"));
        return -1;
    }
    auto profiles = m_book.load(identity, error);
    if (!profiles)
        return -1;
    const auto it = profiles->byName.constFind(name);
    if (it == profiles->byName.constEnd()) {
        refuseWith(error, QStringLiteral("no profile ") + name);
        return -1;
    }
    // The profile becomes wanted first: what does not reach the device now is put back at its next arrival.
    const WantedState& profile = *it;
    const std::optional<WantedState>& baseline = profiles->baseline;
    const QMap<int, QByteArray> factory = factorySettings(key, functionMap());
    const bool recorded = m_store.update(identity, [&profile, &baseline, &factory](WantedState& state) {
        // A setting the profile does not hold was first made after it was saved: it goes back to what the
        // device held before (where that is known and the device library can write it), and where the
        // device held nothing it could read, to the model's factory value.
        for (auto p = state.properties.begin(); p != state.properties.end(); ++p) {
            if (profile.properties.contains(p.key()))
                continue;
            QByteArray before = baseline ? baseline->properties.value(p.key()) : QByteArray();
            if (before.isEmpty())
                before = factory.value(p.key());
            if (!before.isEmpty())
                p.value() = before;
        }
        if (baseline) {
            QMap<quint32, QByteArray> memory;
            for (auto m = state.memory.cbegin(); m != state.memory.cend(); ++m)
                memory.insert(m.key(), bytesBefore(*baseline, m.key(), m.value()));
            state.memory = memory;
        }
        for (auto p = profile.properties.cbegin(); p != profile.properties.cend(); ++p)
            state.properties.insert(p.key(), p.value());
        for (auto m = profile.memory.cbegin(); m != profile.memory.cend(); ++m)
            state.recordMemory(m.key(), m.value());
        if (!profile.lighting.isEmpty())
            state.lighting = profile.lighting;
        state.lastSeen = QDateTime::currentDateTimeUtc();
    });
    if (!recorded) {
        refuseWith(error, QStringLiteral("the device store cannot be written"));
        return -1;
    }
    bool becameActive = false;
    if (profiles->active != name) {
        profiles->active = name;
        QString why;
        becameActive = m_book.save(identity, *profiles, &why);
        if (!becameActive)
            qWarning().noquote() << "profiles:" << why;
    }
    const int written = m_keeper.reapply(key, error);
    if (written > 0)
        emit hostEvent(QStringLiteral("DeviceReapplied"), QVariantList { key, written });
    // After the writes, so that a page hearing it finds the device holding the profile (or, when a write
    // failed, the profile still wanted: it is put back at the device's next arrival).
    if (becameActive)
        emit hostEvent(QStringLiteral("ProfileActivated"), QVariantList { key, name });
    return written;
}

void ProfileSwitcher::renameInRules(const QString& version, const QString& name, const QString& newName)
{
    const FolderLock folderLock(m_book.folder());
    QString error;
    const auto rules = m_book.rules(&error);
    if (!rules) {
        qWarning().noquote() << "profile rules:" << error;
        return;
    }
    QVector<ProfileBook::Rule> changed;
    bool touched = false;
    for (ProfileBook::Rule rule : *rules) {
        if (rule.version == version && rule.profile == name) {
            touched = true;
            if (newName.isEmpty())
                continue;
            rule.profile = newName;
        }
        changed.append(rule);
    }
    if (touched && !m_book.setRules(changed, &error))
        qWarning().noquote() << "profile rules:" << error;
}

void ProfileSwitcher::setActiveWindow(ActiveWindow* window)
{
    if (m_activeWindow)
        disconnect(m_activeWindow, nullptr, this, nullptr);
    m_activeWindow = window;
    if (!window)
        return;
    connect(window, &ActiveWindow::activeProgramChanged, this, &ProfileSwitcher::follow);
    followActiveProgram();
}

void ProfileSwitcher::followActiveProgram()
{
    if (m_activeWindow)
        follow(m_activeWindow->activeProgram());
}

void ProfileSwitcher::follow(const QString& program)
{
    QMutexLocker lock(&m_followLock);
    m_program = program;
    if (m_waiting)
        return; // the waiting switch takes the latest program
    m_waiting = true;
    if (!m_running)
        QMetaObject::invokeMethod(&m_threadContext, [this] { runSwitches(); }, Qt::QueuedConnection);
}

bool ProfileSwitcher::isSwitching() const
{
    QMutexLocker lock(&m_followLock);
    return m_waiting || m_running;
}

void ProfileSwitcher::runSwitches()
{
    QMutexLocker lock(&m_followLock);
    while (m_waiting) {
        const QString program = m_program;
        m_waiting = false;
        m_running = true;
        lock.unlock();
        // An update owns its device until it ends; its end follows the program in front again.
        if (!m_keeper.isFirmwareRunning())
            applyRules(program);
        lock.relock();
        m_running = false;
    }
}

void ProfileSwitcher::applyRules(const QString& program)
{
    QString error;
    const auto rules = m_book.rules(&error);
    if (!rules) {
        qWarning().noquote() << "profile rules:" << error;
        return;
    }
    // Listing the devices costs a library call: only when some rule could apply to this program.
    const bool applies = std::any_of(rules->cbegin(), rules->cend(),
        [&program](const ProfileBook::Rule& rule) { return rule.program.isEmpty() || rule.program == program; });
    if (!applies)
        return;
    m_keeper.refreshPresent();
    const DeviceMapData devices = m_keeper.present().devices();
    for (const DeviceInfo& device : devices) {
        const QString key = device.key().toString();
        const QString name = ProfileBook::pick(*rules, key, program);
        if (name.isEmpty())
            continue;
        const DeviceIdentity identity = m_keeper.storeIdentity(key);
        const auto profiles = m_book.load(identity, &error);
        if (!profiles) {
            qWarning().noquote() << "profiles:" << error;
            continue;
        }
        if (profiles->active == name)
            continue;
        const int written = activate(key, identity, name, &error);
        if (written < 0)
            qWarning().noquote() << "profile" << name << "not activated on" << key << "for" << program << ":" << error;
        else
            qInfo().noquote() << "profile" << name << "activated on" << key << "for" << program << "(" << written
                              << "stretches written)";
    }
}
