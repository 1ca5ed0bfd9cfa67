#pragma once

#include "support/console_run.h"

#include <QTemporaryDir>

namespace support {

// A private copy of the bundled lab (its lab file and sample firmware) in a temporary folder that also serves as
// the application folder, so a test may change devices freely.
class LabCopy {
public:
    LabCopy();

    bool isValid() const { return m_valid; }
    QString lab() const { return m_dir.filePath(QStringLiteral("lab/default-lab.json")); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString appDir() const { return m_dir.path(); }

    // Console options on this lab with the copy's folder as application and temporary folder.
    ConsoleOptions consoleOptions() const;
    ConsoleRun console(const QStringList& requests) const { return runConsole(consoleOptions(), requests); }
    // Runs tessavine-lab on this lab; its standard output.
    QString labTool(const QStringList& arguments) const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

} // namespace support
