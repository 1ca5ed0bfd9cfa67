/*
 * Keeps each device's wanted state as a JSON file in one folder. Every public method takes m_mutex
 * and then calls loadLocked or saveLocked, which assume it is held. update and prune also hold the
 * folder lock from their read to their write. resolve finds a device's file when it is stored
 * under another name, and every read is capped at MaxFileSize.
 */
#include "session/device_store.h"

#include "window/files/file_open.h"
#include "window/files/folder_lock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

// A store file is a few kilobytes; anything far larger is not ours.
constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

} // namespace

// cleanPath drops a trailing separator, so filePath joins with exactly one '/'.
DeviceStore::DeviceStore(const QString& folder)
    : m_folder(QDir::cleanPath(folder))
{
}

QString DeviceStore::fileName(const DeviceIdentity& identity)
{
    return identity.fileStem() + QStringLiteral(".json");
}

QString DeviceStore::filePath(const DeviceIdentity& identity) const
{
    return m_folder + QLatin1Char('/') + fileName(identity);
}

DeviceIdentity DeviceStore::resolve(const DeviceIdentity& reported) const
{
    QMutexLocker lock(&m_mutex);
    // The common case is the file named after the reported serial.
    if (QFile::exists(filePath(reported)))
        return reported;
    const QString prefix = DeviceIdentity { reported.model, QString() }.fileStem();
    // The glob only narrows the search. A name counts when the text before its last '@' equals the
    // prefix without its last character; its serial part is then percent-decoded, and files are
    // tried in name order.
    const QStringList files = QDir(m_folder).entryList({ prefix + QStringLiteral("*.json") }, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString stem = name.chopped(5);
        const int at = stem.lastIndexOf(QLatin1Char('@'));
        if (stem.left(at) != prefix.chopped(1))
            continue;
        const DeviceIdentity candidate { reported.model,
            QString::fromUtf8(QByteArray::fromPercentEncoding(stem.mid(at + 1).toLatin1())) };
        // Calls loadLocked because m_mutex is already held and is not recursive; calling load here
        // would block on it.
        const auto state = loadLocked(candidate, nullptr);
        if (state && state->serial && *state->serial == reported.serial)
            return candidate;
    }
    return reported;
}

std::optional<WantedState> DeviceStore::load(const DeviceIdentity& identity, QString* error) const
{
    QMutexLocker lock(&m_mutex);
    return loadLocked(identity, error);
}

std::optional<WantedState> DeviceStore::loadLocked(const DeviceIdentity& identity, QString* error) const
{
    const files::FileRead file = files::readBeneath(m_folder, fileName(identity), MaxFileSize);
    // A missing file is no error: it gives a fresh state carrying the identity.
    if (file.status == files::FileRead::Missing) {
        WantedState empty;
        empty.identity = identity;
        return empty;
    }
    const auto refuse = [&](const QString& why) -> std::optional<WantedState> {
        if (error)
            *error = filePath(identity) + QStringLiteral(": ") + why;
        return std::nullopt;
    };
    // Read failures such as an oversized file report readBeneath's own error text.
    if (!file.ok()) {
        if (error)
            *error = file.error;
        return std::nullopt;
    }
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("not a JSON object (") + parseError.errorString() + QLatin1Char(')'));
    QString why;
    auto state = WantedState::fromJson(document.object(), &why);
    if (!state)
        return refuse(why);
    // A file renamed by hand parses correctly but names another identity inside, so it is refused.
    if (!(state->identity == identity))
        return refuse(QStringLiteral("belongs to another device"));
    return state;
}

bool DeviceStore::update(const DeviceIdentity& identity, const std::function<void(WantedState&)>& change)
{
    // The process mutex is taken before the folder lock, as in prune.
    QMutexLocker lock(&m_mutex);
    // Another process (a console beside the client) may record into the same file meanwhile.
    const FolderLock folderLock(m_folder);
    QString error;
    auto state = loadLocked(identity, &error);
    if (!state) {
        // Keep what was there for a person to look at; recording starts afresh.
        const QString path = filePath(identity);
        // Any older ".bad" file is replaced, so only the latest refused file is kept.
        QFile::remove(path + QStringLiteral(".bad"));
        QFile::rename(path, path + QStringLiteral(".bad"));
        qWarning().noquote() << "device store: refused" << error << "- moved aside to .bad";
        state = WantedState();
        state->identity = identity;
    }
    change(*state);
    // False means the change is not on disk.
    return saveLocked(*state);
}

bool DeviceStore::save(const WantedState& state)
{
    QMutexLocker lock(&m_mutex);
    return saveLocked(state);
}

bool DeviceStore::saveLocked(const WantedState& state)
{
    QString error;
    // mkpath creates the folder on the first save.
    if (!QDir().mkpath(m_folder)
        || !files::writeBeneath(m_folder, fileName(state.identity),
            QJsonDocument(state.toJson()).toJson(QJsonDocument::Indented), &error)) {
        qWarning().noquote() << "device store: cannot write" << (error.isEmpty() ? m_folder : error);
        return false;
    }
    return true;
}

QVector<DeviceIdentity> DeviceStore::prune(const QDateTime& before, const QVector<DeviceIdentity>& keep)
{
    QMutexLocker lock(&m_mutex);
    const FolderLock folderLock(m_folder);
    QVector<DeviceIdentity> removed;
    const QFileInfoList files = QDir(m_folder).entryInfoList({ QStringLiteral("*.json") }, QDir::Files);
    for (const QFileInfo& info : files) {
        const files::FileRead file = files::readBeneath(m_folder, info.fileName(), MaxFileSize);
        if (!file.ok())
            continue;
        // A file that is not JSON yields an empty object, and fromJson decides whether that is
        // refused.
        const auto state = WantedState::fromJson(QJsonDocument::fromJson(file.bytes).object(), nullptr);
        // Only a file that is the device's own: a file renamed by hand names another device than its content.
        if (!state || filePath(state->identity) != info.filePath() || keep.contains(state->identity))
            continue;
        // A state with no valid lastSeen is never pruned; its ".restore" file goes only once the
        // main file is removed.
        if (state->lastSeen.isValid() && state->lastSeen < before && QFile::remove(info.filePath())) {
            QFile::remove(info.filePath() + QStringLiteral(".restore"));
            removed.append(state->identity);
        }
    }
    return removed;
}

bool DeviceStore::savePendingRestore(const DeviceIdentity& identity, const QByteArray& backupFile)
{
    QMutexLocker lock(&m_mutex);
    return QDir().mkpath(m_folder)
        && files::writeBeneath(m_folder, fileName(identity) + QStringLiteral(".restore"), backupFile);
}

QByteArray DeviceStore::pendingRestore(const DeviceIdentity& identity) const
{
    QMutexLocker lock(&m_mutex);
    // A backup may be up to twice the size allowed for a state file.
    return files::readBeneath(m_folder, fileName(identity) + QStringLiteral(".restore"), MaxFileSize * 2).bytes;
}

void DeviceStore::clearPendingRestore(const DeviceIdentity& identity)
{
    QMutexLocker lock(&m_mutex);
    QFile::remove(filePath(identity) + QStringLiteral(".restore"));
}
