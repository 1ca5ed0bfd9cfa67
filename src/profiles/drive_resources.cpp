#include "profiles/drive_resources.h"

#include <QFile>

static void initDriveQrc()
{
    // Q_INIT_RESOURCE must be called from the global namespace.
    Q_INIT_RESOURCE(drive);
}

namespace drive {

void initResources()
{
    static const bool done = (initDriveQrc(), true);
    Q_UNUSED(done)
}

QByteArray readResource(const QString& name)
{
    initResources();
    // Resource paths are cleaned by Qt, so "../x" would reach other resource folders.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    QFile file(QStringLiteral(":/drive/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace drive
