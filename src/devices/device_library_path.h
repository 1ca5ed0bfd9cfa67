#pragma once

#include <QProcessEnvironment>
#include <QString>

// Which device library the client loads and which lab it simulates.
struct DeviceLibraryChoice {
    QString libraryPath; // --device-library, else TESSAVINE_DEVICE_LIBRARY, else executableDir/libUsbInterface.so
    QString labPath; // --lab, else TESSAVINE_LAB, else executableDir/lab/default-lab.json; always absolute
};

// libraryOption and labOption are the values of "--device-library" and "--lab"
// (empty when not given).
DeviceLibraryChoice chooseDeviceLibrary(const QString& libraryOption, const QString& labOption,
    const QProcessEnvironment& environment, const QString& executableDir);

// Tells our lab library (which reads TESSAVINE_LAB) which lab to simulate;
// call before the first library call. Other libraries ignore it.
void exportLabPath(const QString& labPath);
