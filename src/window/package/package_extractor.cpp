#include "window/package/package_extractor.h"

#include "window/files/file_open.h"
#include "window/package/package_format.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace package {
namespace {

using files::Fd;

// Opens (and with create, makes) the folder name inside parent without
// following a symlink there.
Fd openFolder(int parent, const QByteArray& name, bool create)
{
    Fd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && errno == ENOENT && create) {
        if (::mkdirat(parent, name.constData(), 0755) != 0 && errno != EEXIST)
            return Fd();
        fd = Fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return fd;
}

// Walks the folders of a relative path below root; the last component (the
// file name) is returned in leaf.
Fd openParent(int root, const QString& relative, bool create, QByteArray& leaf)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    Fd current(::dup(root));
    for (int i = 0; i + 1 < parts.size() && current.valid(); ++i)
        current = openFolder(current.get(), QFile::encodeName(parts[i]), create);
    leaf = QFile::encodeName(parts.last());
    return current;
}

bool writeFile(int root, const QString& relative, const QByteArray& data)
{
    QByteArray leaf;
    const Fd parent = openParent(root, relative, true, leaf);
    if (!parent.valid())
        return false;
    Fd file(::openat(parent.get(), leaf.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.valid() || !files::writeAll(file.get(), data))
        return false;
    return ::close(file.release()) == 0; // a deferred write error shows here
}

// True when a file can be moved to relative below root: every existing folder
// on the way is a real folder and the destination is not a folder.
bool canPlace(int root, const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    Fd current(::dup(root));
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray name = QFile::encodeName(parts[i]);
        struct stat st {};
        if (::fstatat(current.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT; // the rest will be made
        const bool last = i + 1 == parts.size();
        if (last)
            return !S_ISDIR(st.st_mode);
        if (!S_ISDIR(st.st_mode))
            return false; // a file or a symlink where a folder must be
        current = openFolder(current.get(), name, false);
        if (!current.valid())
            return false;
    }
    return true;
}

bool moveIntoPlace(int stagingRoot, int targetRoot, const QString& relative)
{
    QByteArray fromLeaf;
    QByteArray toLeaf;
    const Fd from = openParent(stagingRoot, relative, false, fromLeaf);
    const Fd to = openParent(targetRoot, relative, true, toLeaf);
    return from.valid() && to.valid() && ::renameat(from.get(), fromLeaf.constData(), to.get(), toLeaf.constData()) == 0;
}

ExtractResult failure(const QString& error)
{
    ExtractResult result;
    result.error = error;
    return result;
}

// Makes the target base as the variant wants it.
bool prepareBase(Variant variant, const QString& base)
{
    switch (variant) {
    case Variant::Theme:
        return QDir().mkpath(base);
    case Variant::Page:
        return QDir(base).exists() || QDir().mkdir(base);
    case Variant::Update:
        return QDir(base).exists();
    }
    return false;
}

} // namespace

std::optional<QString> entryTarget(Variant variant, const QString& path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return std::nullopt;
    QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : qAsConst(parts)) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt; // also catches absolute paths: their first part is empty
    }
    // The page and update packages carry their own top folder, which is dropped.
    if (variant != Variant::Theme && parts.size() > 1)
        parts.removeFirst();
    return parts.join(QLatin1Char('/'));
}

ExtractResult extract(const ExtractOptions& options)
{
    // Only a regular file, never more than a body may decode to: a FIFO or a device named as a package
    // would block or never end.
    const files::FileRead source = files::readRegularFile(options.source, qint64(options.limits.maxOutput));
    if (!source.ok())
        return failure(QStringLiteral("cannot read ") + source.error);
    const QByteArray& file = source.bytes;
    if (file.size() <= BodyOffset)
        return failure(QStringLiteral("not a package: %1 is %2 bytes").arg(options.source).arg(file.size()));
    if (options.variant != Variant::Theme)
        QFile::remove(options.source); // read whole: these packages are used once

    QString error;
    auto bytes = unpackBody(file, options.limits, &error);
    if (!bytes)
        return failure(error);
    const auto body = parseBody(std::move(*bytes), &error);
    if (!body)
        return failure(error);

    QStringList targets;
    quint64 bytesTotal = 0;
    for (const Entry& entry : body->entries) {
        const auto target = entryTarget(options.variant, entry.path);
        if (!target)
            return failure(QStringLiteral("unsafe path in package: \"%1\"").arg(entry.path));
        targets.append(*target);
        bytesTotal += quint64(entry.data.size());
    }

    if (!prepareBase(options.variant, options.targetBase))
        return failure(QStringLiteral("cannot make the folder %1").arg(options.targetBase));
    const Fd base(::open(QFile::encodeName(options.targetBase).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid())
        return failure(QStringLiteral("cannot open the folder %1").arg(options.targetBase));

    const QByteArray stagingName = ".tessavine-unpack-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    if (::mkdirat(base.get(), stagingName.constData(), 0700) != 0)
        return failure(QStringLiteral("cannot make a staging folder in %1").arg(options.targetBase));
    const QString stagingPath = QDir(options.targetBase).filePath(QFile::decodeName(stagingName));
    const auto cleanUp = [&stagingPath] { QDir(stagingPath).removeRecursively(); };
    const Fd staging(openFolder(base.get(), stagingName, false));

    Progress progress { 0, targets.size(), 0, bytesTotal };
    for (int i = 0; i < targets.size(); ++i) {
        if (!staging.valid() || !writeFile(staging.get(), targets[i], body->entries[i].data)) {
            cleanUp();
            return failure(QStringLiteral("cannot write \"%1\"").arg(targets[i]));
        }
        progress.entriesDone = i + 1;
        progress.bytesDone += quint64(body->entries[i].data.size());
        if (options.progress)
            options.progress(progress);
    }

    // A later entry with the same path replaced the earlier one in staging.
    QStringList unique;
    QSet<QString> seen;
    for (const QString& target : qAsConst(targets)) {
        if (!seen.contains(target)) {
            seen.insert(target);
            unique.append(target);
        }
    }
    for (const QString& target : qAsConst(unique)) {
        if (!canPlace(base.get(), target)) {
            cleanUp();
            return failure(QStringLiteral("\"%1\" would replace a folder or pass through a symlink").arg(target));
        }
    }
    for (const QString& target : qAsConst(unique)) {
        if (!moveIntoPlace(staging.get(), base.get(), target)) {
            cleanUp();
            return failure(QStringLiteral("cannot move \"%1\" into place").arg(target));
        }
    }
    cleanUp();

    ExtractResult result;
    result.ok = true;
    result.written = targets;
    return result;
}

} // namespace package
