#include "app/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kName = QStringLiteral("tessavine");

// An XDG base folder: the variable when it holds an absolute path (a relative one is to be
// ignored, says the XDG base directory rules), else the home-relative default.
QString xdgFolder(const QProcessEnvironment& environment, const char* variable, const QString& home,
    const QString& fallback)
{
    const QString value = environment.value(QString::fromLatin1(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Creates each missing component of path with the given mode; existing ones are left alone.
bool makeFolder(const QString& path, mode_t mode, QString* error)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString current;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), mode) == 0 || errno == EEXIST)
            continue;
        if (error)
            *error = current + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!QFileInfo(clean).isDir()) {
        if (error)
            *error = clean + QStringLiteral(": not a folder");
        return false;
    }
    return true;
}

// The temporary folder holds the unpacked profile files: no one else may read or plant them.
bool makePrivate(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        if (error)
            *error = path + QStringLiteral(": not a folder of this user");
        return false;
    }
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        if (error)
            *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

QString Paths::preferAppFolder(const QString& name) const
{
    const QString own = appFolder + name;
    if (appFolder != withSlash(dataFolder) && exists && exists(own))
        return own;
    return dataFolder + QLatin1Char('/') + name;
}

QString Paths::defaultLab() const
{
    if (!installed())
        return bundledLab();
    return stateFolder + QStringLiteral("/lab/default-lab.json");
}

Paths choosePaths(const PathInputs& inputs)
{
    Paths paths;
    paths.exists = inputs.exists;
    paths.executableFolder = QDir::cleanPath(inputs.executableFolder);
    const QProcessEnvironment& environment = inputs.environment;
    QString home = environment.value(QStringLiteral("HOME"));
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath();
    paths.configFolder = xdgFolder(environment, "XDG_CONFIG_HOME", home, QStringLiteral(".config"));

    // PREFIX/bin/tessavine, or a program of PREFIX/lib/tessavine (the window, the reporter), with
    // PREFIX/share/tessavine/theme.pak is an installation; anything else is a portable folder, which
    // is also what a build's bin/ is.
    const QFileInfo executable(paths.executableFolder);
    const QFileInfo parent(executable.absolutePath());
    QString prefix;
    if (executable.fileName() == QLatin1String("bin"))
        prefix = executable.absolutePath();
    else if (executable.fileName() == kName && parent.fileName() == QLatin1String("lib"))
        prefix = parent.absolutePath();
    const QString installedData = prefix + QStringLiteral("/share/") + kName;
    const bool installed
        = !prefix.isEmpty() && inputs.exists && inputs.exists(installedData + QStringLiteral("/theme.pak"));

    const QString appDir = inputs.appDirOption.isEmpty()
        ? QString()
        : QDir::cleanPath(QFileInfo(inputs.appDirOption).absoluteFilePath());
    if (!installed) {
        paths.layout = Paths::Layout::Portable;
        paths.dataFolder = paths.executableFolder;
        paths.libraryFolder = paths.executableFolder;
        paths.appFolder = withSlash(appDir.isEmpty() ? paths.executableFolder : appDir);
        paths.stateFolder = QDir::cleanPath(paths.appFolder);
        QString temp = environment.value(QStringLiteral("TMPDIR"));
        if (temp.isEmpty() || !QDir::isAbsolutePath(temp))
            temp = QStringLiteral("/tmp");
        paths.tempFolder = QDir::cleanPath(temp);
        paths.cacheFolder = paths.tempFolder + QLatin1Char('/') + kName;
        return paths;
    }

    paths.layout = Paths::Layout::Installed;
    paths.dataFolder = installedData;
    paths.libraryFolder = prefix + QStringLiteral("/lib/") + kName;
    const QString dataHome = xdgFolder(environment, "XDG_DATA_HOME", home, QStringLiteral(".local/share"));
    paths.appFolder = withSlash(appDir.isEmpty() ? dataHome + QLatin1Char('/') + kName : appDir);
    paths.stateFolder
        = xdgFolder(environment, "XDG_STATE_HOME", home, QStringLiteral(".local/state")) + QLatin1Char('/') + kName;
    paths.cacheFolder
        = xdgFolder(environment, "XDG_CACHE_HOME", home, QStringLiteral(".cache")) + QLatin1Char('/') + kName;
    // The runtime folder is the user's own (0700) and emptied at log-out; without one the
    // temporary folder stays in the user's cache rather than in a shared /tmp.
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        paths.tempFolder = QDir::cleanPath(runtime) + QLatin1Char('/') + kName + QStringLiteral("/tmp");
    else
        paths.tempFolder = paths.cacheFolder + QStringLiteral("/tmp");
    return paths;
}

Paths currentPaths(const QString& appDirOption)
{
    PathInputs inputs;
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    inputs.executableFolder = QFileInfo(executable).absolutePath();
    inputs.appDirOption = appDirOption;
    inputs.environment = QProcessEnvironment::systemEnvironment();
    inputs.exists = [](const QString& path) { return QFileInfo::exists(path); };
    Paths paths = choosePaths(inputs);
    paths.executable = executable;
    return paths;
}

bool createFolders(const Paths& paths, QString* error)
{
    if (!paths.installed()) {
        // A portable folder is the user's own: only a missing --app-dir folder is made.
        return makeFolder(paths.appFolder, 0777, error);
    }
    for (const QString& folder : { paths.appFolder, paths.stateFolder, paths.cacheFolder, paths.tempFolder }) {
        if (!makeFolder(folder, 0700, error))
            return false;
    }
    return makePrivate(paths.tempFolder, error);
}

bool prepareDefaultLab(const Paths& paths, QString* error)
{
    const QString lab = paths.defaultLab();
    if (lab == paths.bundledLab() || QFileInfo::exists(lab))
        return true;
    if (!makeFolder(QFileInfo(lab).absolutePath(), 0700, error))
        return false;
    QFile source(paths.bundledLab());
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = paths.bundledLab() + QStringLiteral(": ") + source.errorString();
        return false;
    }
    // Atomic: a client and the lab tool starting together never see half a lab.
    QSaveFile copy(lab);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(source.readAll()) < 0 || !copy.commit()) {
        if (error)
            *error = lab + QStringLiteral(": ") + copy.errorString();
        return false;
    }
    return true;
}
