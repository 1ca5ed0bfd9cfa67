/*
 * Picks the device library path and the lab path. Each comes from the command-line option, then
 * the environment variable, then the default. exportLabPath publishes the lab path to the process
 * environment.
 */
#include "device_library_path.h"

#include <QFile>
#include <QFileInfo>

DeviceLibraryChoice chooseDeviceLibrary(const QString& libraryOption, const QString& labOption,
    const QProcessEnvironment& environment, const QString& defaultLibrary, const QString& defaultLab)
{
    DeviceLibraryChoice choice;
    choice.libraryPath = libraryOption;
    if (choice.libraryPath.isEmpty())
        choice.libraryPath = environment.value(QStringLiteral("TESSAVINE_DEVICE_LIBRARY"));
    if (choice.libraryPath.isEmpty())
        choice.libraryPath = defaultLibrary;
    choice.labPath = labOption;
    if (choice.labPath.isEmpty())
        choice.labPath = environment.value(QStringLiteral("TESSAVINE_LAB"));
    if (choice.labPath.isEmpty())
        choice.labPath = defaultLab;
    // The library and the lab watcher may run with another working folder.
    choice.labPath = QFileInfo(choice.labPath).absoluteFilePath();
    return choice;
}

void exportLabPath(const QString& labPath)
{
    // qputenv changes this process's environment, which child processes started afterwards
    // inherit.
    qputenv("TESSAVINE_LAB", QFile::encodeName(labPath));
}
