#include "install/autostart_entry.h"

#include "window/files/file_open.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

AutostartEntry::AutostartEntry(QString configFolder, QString executable)
    : m_configFolder(std::move(configFolder))
    , m_executable(std::move(executable))
{
}

namespace {

const QString kRelativePath = QStringLiteral("autostart/tessavine.desktop");

} // namespace

QString AutostartEntry::path() const
{
    return m_configFolder + QLatin1Char('/') + kRelativePath;
}

QString desktopExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString exec;
    for (const QChar c : argument) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            exec += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            exec += QLatin1Char('%'); // "%%" is a literal percent sign, not a field code
        exec += c;
    }
    if (quote)
        exec = QLatin1Char('"') + exec + QLatin1Char('"');
    // The Exec value is also a string value, whose own escape doubles each backslash.
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return exec;
}

QString AutostartEntry::text() const
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tessavine\n"
                          "Comment=Configure gaming mice and keyboards\n"
                          "Exec=")
        + desktopExecArgument(m_executable)
        + QStringLiteral(" -autostart\n"
                         "Icon=tessavine\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n");
}

bool AutostartEntry::isEnabled() const
{
    // Beneath the configuration folder: a FIFO, a device or a link out of the folder is not our entry.
    const files::FileRead file = files::readBeneath(m_configFolder, kRelativePath, MaxEntryBytes);
    return file.ok() && QString::fromUtf8(file.bytes) == text();
}

bool AutostartEntry::setEnabled(bool enable, QString* error) const
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!enable) {
        if (!QFileInfo::exists(path()) && !QFileInfo(path()).isSymLink())
            return true;
        return QFile::remove(path()) || fail(path() + QStringLiteral(": cannot be removed"));
    }
    if (!QDir().mkpath(QFileInfo(path()).absolutePath()))
        return fail(QFileInfo(path()).absolutePath() + QStringLiteral(": cannot be created"));
    // Replaced whole, beneath the folder: a link there is replaced, never written through.
    QString why;
    return files::writeBeneath(m_configFolder, kRelativePath, text().toUtf8(), &why) || fail(why);
}
