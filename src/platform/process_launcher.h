#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// Starts programs that outlive the client, and opens addresses in the desktop's handler.
class ProcessLauncher {
public:
    enum class Launch {
        FailedToStart, // the program is missing or not executable
        Ended, // started but no longer running by the time it was checked
        Starting,
        Running,
    };

    virtual ~ProcessLauncher();
    // Starts program detached with arguments; the program keeps running when the client ends.
    virtual Launch start(const QString& program, const QStringList& arguments) = 0;
    // Starts program detached with administrator rights when the folder it must change is not
    // writable by the user (a plain start otherwise); false when it could not be started.
    virtual bool startElevated(const QString& program, const QStringList& arguments, const QString& folderToChange) = 0;
    // Hands url to the desktop's handler; false when no handler took it.
    virtual bool openUrl(const QUrl& url) = 0;
};
