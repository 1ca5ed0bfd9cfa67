#pragma once

#include "doctor/doctor.h"

// The checks of the client's own files: whether the application folder (settings, profiles, page files,
// the device store) can be written, and whether the page pack is there and reads as one. Both are
// Problems when not: the client would start and then keep nothing, or show no page.
QVector<Diagnosis> diagnoseFiles(const QString& appFolder, const QString& pagePack);
// The window program the client starts to show its pages: a Problem when it is missing or cannot be run,
// since the client would then run in the tray with no way to show a page.
Diagnosis diagnoseWindowProgram(const QString& program);
