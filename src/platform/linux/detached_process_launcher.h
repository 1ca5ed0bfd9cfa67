#pragma once

#include "platform/process_launcher.h"

// Detached QProcess starts; elevation through pkexec; addresses through QDesktopServices.
class DetachedProcessLauncher : public ProcessLauncher {
public:
    Launch start(const QString& program, const QStringList& arguments) override;
    bool startElevated(const QString& program, const QStringList& arguments, const QString& folderToChange) override;
    bool openUrl(const QUrl& url) override;
};
