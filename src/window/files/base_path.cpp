#include "window/files/base_path.h"

#include "window/files/file_open.h"

#include <QDir>
#include <QFileInfo>

namespace files {
namespace {

bool isInside(const QString& base, const QString& path)
{
    return path == base || path.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

} // namespace

QString canonicalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

std::optional<QString> resolveUnder(const QString& base, const QString& relative)
{
    // A NUL or another control character is refused here: the checks below would see a name the kernel never does.
    if (base.isEmpty() || !cleanRelativeName(relative))
        return std::nullopt;
    const QString root = canonicalFolder(base);
    QString path = root;
    bool named = false;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += part;
        named = true;
        // Links are judged by where they end up, so one inside base pointing inside base is fine.
        const QFileInfo step(path);
        if (step.isSymLink()) {
            const QString target = step.canonicalFilePath();
            if (target.isEmpty() || !isInside(root, target))
                return std::nullopt;
        }
    }
    if (!named)
        return std::nullopt;
    return path;
}

} // namespace files
