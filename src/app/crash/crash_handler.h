#pragma once

#include <QString>

#include <memory>

namespace engine {
class Log;
}

// Writes a minidump when the client dies of a crash signal, then starts the
// crash reporter with the dump's path. Everything the signal path needs (the
// reporter's path and argument vector) is prepared at install time, so the
// handler allocates nothing beyond what the dump writer itself does.
class CrashHandler {
public:
    // Longest reporter path accepted, in bytes, its terminating NUL included.
    static constexpr int kMaxReporterPath = 1024;

    CrashHandler();
    ~CrashHandler(); // removes the handler
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    // Whether this build carries the dump writer at all.
    static bool available();
    // $XDG_STATE_HOME/tessavine/crashes (~/.local/state/tessavine/crashes when unset).
    static QString defaultDumpFolder();
    // The reporter shipped in the client's library folder (beside the executable in a build or portable folder,
    // PREFIX/lib/tessavine when installed).
    static QString defaultReporter(const QString& libraryFolder);

    // Creates dumpFolder (mode 0700) and installs the handler; a second call only
    // changes the reporter. A reporter that is missing, not executable or longer
    // than kMaxReporterPath is refused with a log line: dumps are still written.
    // False when no dump can be written (no folder, no dump writer in this build).
    bool install(const QString& dumpFolder, const QString& reporter, engine::Log* log);
    bool hasReporter() const;

    // What the signal path reads; defined beside the handler.
    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Makes the process crash with a segmentation fault, so the whole crash path can be tried.
[[noreturn]] void crashForTest();
