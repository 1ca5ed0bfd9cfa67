/*
 * Builds a private lab by copying the bundled lab file and sample firmware from the build's
 * program folder into a "lab" subfolder of a temporary folder, then points console options and lab
 * tool runs at that copy.
 */
#include "support/lab_copy.h"

#include <QDir>
#include <QFile>

namespace support {

LabCopy::LabCopy()
{
    m_valid = m_dir.isValid() && QDir().mkpath(m_dir.filePath(QStringLiteral("lab")));
    for (const char* name : { "default-lab.json", "sample-firmware.bin" }) {
        const QString file = QStringLiteral("lab/") + QLatin1String(name);
        // The && keeps m_valid false after the first failed step and skips the remaining copies;
        // QFile::copy also fails when the target file already exists.
        m_valid = m_valid && QFile::copy(binary(file), m_dir.filePath(file));
    }
}

ConsoleOptions LabCopy::consoleOptions() const
{
    ConsoleOptions options;
    options.appDir = appDir();
    options.lab = lab();
    return options;
}

QString LabCopy::labTool(const QStringList& arguments) const
{
    return runTool(binary(QStringLiteral("tessavine-lab")), QStringList { QStringLiteral("--lab"), lab() } + arguments)
        .outText();
}

} // namespace support
