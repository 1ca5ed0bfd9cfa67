#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Which device library the client loads and which lab it simulates.
struct DeviceLibraryChoice {
    QString libraryPath; // "--device-library PATH", else TESSAVINE_DEVICE_LIBRARY, else appDir/libUsbInterface.so
    QString labPath; // "--lab FILE", else TESSAVINE_LAB, else appDir/lab/default-lab.json
};

DeviceLibraryChoice chooseDeviceLibrary(
    const QStringList& arguments, const QProcessEnvironment& environment, const QString& appDir);

// Tells our lab library (which reads TESSAVINE_LAB) which lab to simulate;
// call before the first library call. Other libraries ignore it.
void exportLabPath(const QString& labPath);
