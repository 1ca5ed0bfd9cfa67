#include "session/device_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSaveFile>

namespace {

// A store file is a few kilobytes; anything far larger is not ours.
constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

} // namespace

DeviceStore::DeviceStore(const QString& folder)
    : m_folder(QDir::cleanPath(folder))
{
}

QString DeviceStore::filePath(const DeviceIdentity& identity) const
{
    return m_folder + QLatin1Char('/') + identity.fileStem() + QStringLiteral(".json");
}

DeviceIdentity DeviceStore::resolve(const DeviceIdentity& reported) const
{
    QMutexLocker lock(&m_mutex);
    if (QFile::exists(filePath(reported)))
        return reported;
    const QString prefix = DeviceIdentity { reported.model, QString() }.fileStem();
    const QStringList files = QDir(m_folder).entryList({ prefix + QStringLiteral("*.json") }, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString stem = name.chopped(5);
        const int at = stem.lastIndexOf(QLatin1Char('@'));
        if (stem.left(at) != prefix.chopped(1))
            continue;
        const DeviceIdentity candidate { reported.model,
            QString::fromUtf8(QByteArray::fromPercentEncoding(stem.mid(at + 1).toLatin1())) };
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
    QFile file(filePath(identity));
    if (!file.exists()) {
        WantedState empty;
        empty.identity = identity;
        return empty;
    }
    const auto refuse = [&](const QString& why) -> std::optional<WantedState> {
        if (error)
            *error = file.fileName() + QStringLiteral(": ") + why;
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be read"));
    if (file.size() > MaxFileSize)
        return refuse(QStringLiteral("larger than any store file"));
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("not a JSON object (") + parseError.errorString() + QLatin1Char(')'));
    QString why;
    auto state = WantedState::fromJson(document.object(), &why);
    if (!state)
        return refuse(why);
    if (!(state->identity == identity))
        return refuse(QStringLiteral("belongs to another device"));
    return state;
}

bool DeviceStore::update(const DeviceIdentity& identity, const std::function<void(WantedState&)>& change)
{
    QMutexLocker lock(&m_mutex);
    QString error;
    auto state = loadLocked(identity, &error);
    if (!state) {
        // Keep what was there for a person to look at; recording starts afresh.
        const QString path = filePath(identity);
        QFile::remove(path + QStringLiteral(".bad"));
        QFile::rename(path, path + QStringLiteral(".bad"));
        qWarning().noquote() << "device store: refused" << error << "- moved aside to .bad";
        state = WantedState();
        state->identity = identity;
    }
    change(*state);
    return saveLocked(*state);
}

bool DeviceStore::save(const WantedState& state)
{
    QMutexLocker lock(&m_mutex);
    return saveLocked(state);
}

bool DeviceStore::saveLocked(const WantedState& state)
{
    if (!QDir().mkpath(m_folder))
        return false;
    QSaveFile file(filePath(state.identity));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(state.toJson()).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qWarning().noquote() << "device store: cannot write" << file.fileName();
        return false;
    }
    return true;
}

QVector<DeviceIdentity> DeviceStore::prune(const QDateTime& before, const QVector<DeviceIdentity>& keep)
{
    QMutexLocker lock(&m_mutex);
    QVector<DeviceIdentity> removed;
    const QFileInfoList files = QDir(m_folder).entryInfoList({ QStringLiteral("*.json") }, QDir::Files);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
            continue;
        const auto state = WantedState::fromJson(QJsonDocument::fromJson(file.readAll()).object(), nullptr);
        file.close();
        // Only a file that is the device's own: a file renamed by hand names another device than its content.
        if (!state || filePath(state->identity) != info.filePath() || keep.contains(state->identity))
            continue;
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
    if (!QDir().mkpath(m_folder))
        return false;
    QSaveFile file(filePath(identity) + QStringLiteral(".restore"));
    return file.open(QIODevice::WriteOnly) && file.write(backupFile) == backupFile.size() && file.commit();
}

QByteArray DeviceStore::pendingRestore(const DeviceIdentity& identity) const
{
    QMutexLocker lock(&m_mutex);
    QFile file(filePath(identity) + QStringLiteral(".restore"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize * 2)
        return {};
    return file.readAll();
}

void DeviceStore::clearPendingRestore(const DeviceIdentity& identity)
{
    QMutexLocker lock(&m_mutex);
    QFile::remove(filePath(identity) + QStringLiteral(".restore"));
}
