#include "app/crash/crash_handler.h"

#include "engine/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef TESSAVINE_HAVE_BREAKPAD
#include "client/linux/handler/exception_handler.h"
#include "third_party/lss/linux_syscall_support.h"

extern char** environ;
#endif

struct CrashHandler::State {
#ifdef TESSAVINE_HAVE_BREAKPAD
    std::unique_ptr<google_breakpad::ExceptionHandler> handler;
#endif
    // Read in the signal path: fixed storage only.
    char reporter[kMaxReporterPath] = {};
    char* argv[3] = { nullptr, nullptr, nullptr };
};

namespace {

#ifdef TESSAVINE_HAVE_BREAKPAD
// Runs in the crashed process after the dump was written (or failed): only
// async-signal-safe calls. The reporter gets the dump's path as its own
// argument, so spaces in it are no concern.
bool startReporter(const google_breakpad::MinidumpDescriptor& descriptor, void* context, bool succeeded)
{
    auto* state = static_cast<CrashHandler::State*>(context);
    if (!state || state->reporter[0] == '\0')
        return succeeded;
    state->argv[0] = state->reporter;
    state->argv[1] = const_cast<char*>(descriptor.path());
    state->argv[2] = nullptr;
    // Raw system calls: the C library's fork runs handlers that take locks the
    // crashed thread may hold.
    const pid_t child = sys_fork();
    if (child == 0) {
        // A grandchild, so the reporter outlives this process without becoming its zombie.
        if (sys_fork() == 0) {
            sys_setsid();
            sys_execve(state->reporter, state->argv, environ);
        }
        sys__exit(0);
    }
    if (child < 0) {
        static const char message[] = "tessavine: could not start the crash reporter\n";
        sys_write(STDERR_FILENO, message, sizeof message - 1);
    } else {
        sys_wait4(child, nullptr, 0, nullptr);
    }
    return succeeded;
}
#endif

} // namespace

CrashHandler::CrashHandler()
    : m_state(std::make_unique<State>())
{
}

CrashHandler::~CrashHandler() = default;

bool CrashHandler::available()
{
#ifdef TESSAVINE_HAVE_BREAKPAD
    return true;
#else
    return false;
#endif
}

QString CrashHandler::defaultDumpFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tessavine/crashes");
}

QString CrashHandler::defaultReporter(const QString& libraryFolder)
{
    return libraryFolder + QStringLiteral("/tessavine-crash-reporter");
}

bool CrashHandler::hasReporter() const
{
    return m_state->reporter[0] != '\0';
}

bool CrashHandler::install(const QString& dumpFolder, const QString& reporter, engine::Log* log)
{
    const auto say = [log](const QString& text) {
        if (log)
            TESSAVINE_LOG_INFO(*log, text);
    };
    // The reporter first: a refused one still leaves the dumps.
    const QByteArray path = QFile::encodeName(QFileInfo(reporter).absoluteFilePath());
    m_state->reporter[0] = '\0';
    if (path.size() >= kMaxReporterPath) {
        say(QStringLiteral("CrashHandler: reporter path longer than %1 bytes refused").arg(kMaxReporterPath - 1));
    } else if (!QFileInfo(reporter).isExecutable() || !QFileInfo(reporter).isFile()) {
        say(QStringLiteral("CrashHandler: reporter %1 is missing, dumps are written without it").arg(reporter));
    } else {
        std::memcpy(m_state->reporter, path.constData(), size_t(path.size()) + 1);
    }

    if (!available()) {
        say(QStringLiteral("CrashHandler: this build writes no crash dumps"));
        return false;
    }
    // Only the user may read what a dump holds (memory of the client). The folder itself is made private,
    // never what a link there points to: that is someone else's folder.
    if (!QDir().mkpath(dumpFolder)) {
        say(QStringLiteral("CrashHandler: crash folder %1 cannot be made, no crash dumps").arg(dumpFolder));
        return false;
    }
    const int folder
        = ::open(QFile::encodeName(dumpFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool isPrivate = folder >= 0 && ::fchmod(folder, S_IRWXU) == 0;
    if (folder >= 0)
        ::close(folder);
    if (!isPrivate) {
        say(QStringLiteral("CrashHandler: crash folder %1 is a link or cannot be made private, no crash dumps")
                .arg(dumpFolder));
        return false;
    }
#ifdef TESSAVINE_HAVE_BREAKPAD
    if (!m_state->handler) {
        m_state->handler = std::make_unique<google_breakpad::ExceptionHandler>(
            google_breakpad::MinidumpDescriptor(QFile::encodeName(dumpFolder).toStdString()), nullptr, startReporter,
            m_state.get(), true, -1);
    }
#endif
    return true;
}

void crashForTest()
{
    // Through a volatile pointer, so the compiler keeps the faulting write.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    std::abort();
}
