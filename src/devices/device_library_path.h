#pragma once

#include <QProcessEnvironment>
#include <QString>

// Which device library the client loads and which lab it simulates.
struct DeviceLibraryChoice {
    QString libraryPath; // --device-library, else TESSAVINE_DEVICE_LIBRARY, else defaultLibrary
    QString labPath; // --lab, else TESSAVINE_LAB, else defaultLab; always absolute
};

// libraryOption and labOption are the values of "--device-library" and "--lab"
// (empty when not given); defaultLibrary and defaultLab are the installation's own.
DeviceLibraryChoice chooseDeviceLibrary(const QString& libraryOption, const QString& labOption,
    const QProcessEnvironment& environment, const QString& defaultLibrary, const QString& defaultLab);

// Tells our lab library (which reads TESSAVINE_LAB) which lab to simulate;
// call before the first library call. Other libraries ignore it.
void exportLabPath(const QString& labPath);
