#pragma once

#include "platform/process_launcher.h"
#include "platform/virtual_input.h"

class InputLabLog;

// The virtual device of the input lab: every report, pointer move and typed text becomes a
// line of the lab's log instead of input.
class LabVirtualInput : public VirtualInput {
public:
    explicit LabVirtualInput(InputLabLog* log);
    bool open() override { return true; }
    bool sendReport(const QByteArray& report) override;
    bool moveCursor(int x, int y) override;
    bool typeText(const QString& text) override;
    void close() override { }
    // The log's lines are written on the normal path only; the quit's releases show there.
    void releaseNow() override { }

private:
    InputLabLog* m_log;
};

// Program starts of the input lab: logged as {"launch": program or address}, nothing runs.
class LabProcessLauncher : public ProcessLauncher {
public:
    explicit LabProcessLauncher(InputLabLog* log);
    Launch start(const QString& program, const QStringList& arguments) override;
    bool startElevated(const QString& program, const QStringList& arguments, const QString& folderToChange) override;
    bool openUrl(const QUrl& url) override;

private:
    InputLabLog* m_log;
};
