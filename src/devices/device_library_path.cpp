#include "device_library_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// "--name VALUE" or "--name=VALUE"; the last occurrence counts.
QString option(const QStringList& arguments, const QString& name)
{
    QString value;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == name && i + 1 < arguments.size())
            value = arguments.at(++i);
        else if (arguments.at(i).startsWith(name + QLatin1Char('=')))
            value = arguments.at(i).mid(name.size() + 1);
    }
    return value;
}

} // namespace

DeviceLibraryChoice chooseDeviceLibrary(
    const QStringList& arguments, const QProcessEnvironment& environment, const QString& appDir)
{
    DeviceLibraryChoice choice;
    choice.libraryPath = option(arguments, QStringLiteral("--device-library"));
    if (choice.libraryPath.isEmpty())
        choice.libraryPath = environment.value(QStringLiteral("TESSAVINE_DEVICE_LIBRARY"));
    if (choice.libraryPath.isEmpty())
        choice.libraryPath = QDir(appDir).filePath(QStringLiteral("libUsbInterface.so"));
    choice.labPath = option(arguments, QStringLiteral("--lab"));
    if (choice.labPath.isEmpty())
        choice.labPath = environment.value(QStringLiteral("TESSAVINE_LAB"));
    if (choice.labPath.isEmpty())
        choice.labPath = QDir(appDir).filePath(QStringLiteral("lab/default-lab.json"));
    // The library and its watchers may run with another working folder.
    choice.labPath = QFileInfo(choice.labPath).absoluteFilePath();
    return choice;
}

void exportLabPath(const QString& labPath)
{
    qputenv("TESSAVINE_LAB", QFile::encodeName(labPath));
}
