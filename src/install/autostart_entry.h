#pragma once

#include <QString>

// The desktop's autostart entry for the client: CONFIG/autostart/tessavine.desktop, which
// session managers following the XDG autostart rules start at log-in.
class AutostartEntry {
public:
    // Ours is a few hundred bytes; a larger file there is not ours and is not read.
    static constexpr qint64 MaxEntryBytes = 64 * 1024;

    // configFolder: $XDG_CONFIG_HOME; executable: the absolute path the entry starts.
    AutostartEntry(QString configFolder, QString executable);

    QString path() const;
    // The entry's text: the executable with "-autostart", so the client starts in the tray.
    QString text() const;
    // Whether the entry is there and starts this client (a FIFO, a device or a link out of the
    // configuration folder in its place is not read).
    bool isEnabled() const;
    // Writes the entry atomically (enable; a link in its place is replaced, never written through)
    // or removes it; false when that failed.
    bool setEnabled(bool enable, QString* error = nullptr) const;

private:
    QString m_configFolder;
    QString m_executable;
};

// An argument of a desktop entry's Exec key: quoted when it holds a reserved character, with
// the escapes of both the Exec rules and the string value.
QString desktopExecArgument(const QString& argument);
