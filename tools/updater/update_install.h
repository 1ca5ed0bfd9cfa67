#pragma once

#include <QString>
#include <QStringList>

// Installing an unpacked client update: every file below "update/" of the
// application folder replaces (or joins) the file of the same relative path.
// All or nothing: the files are first copied into a staging folder, then each
// target is set aside and the staged file renamed into place; if any step
// fails the targets set aside so far are put back.
struct InstallResult {
    bool ok = false;
    QString error;
    QStringList installed; // relative paths, in installation order
};

InstallResult installUpdate(const QString& appFolder);

// Processes whose executable is the file program (from /proc); empty when none.
QList<qint64> processesRunning(const QString& program);
