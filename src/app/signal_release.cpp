/*
 * Installs one handler for terminating and fault signals that releases held input through the
 * filter and the virtual device, then hands the signal to whatever handler was there before. The
 * constructor saves the previous actions in g_previous; the destructor restores them and clears
 * the globals.
 */
#include "app/signal_release.h"

#include "platform/input_filter.h"
#include "platform/virtual_input.h"

#include <atomic>
#include <csignal>

namespace {

constexpr int Signals[] = { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
constexpr int SignalCount = int(sizeof Signals / sizeof Signals[0]);

// Read in the handler: fixed storage and lock-free atomics only.
std::atomic<VirtualInput*> g_virtualInput { nullptr };
std::atomic<InputFilter*> g_filter { nullptr };
struct sigaction g_previous[SignalCount];

int indexOf(int signal)
{
    for (int i = 0; i < SignalCount; ++i) {
        if (Signals[i] == signal)
            return i;
    }
    return -1;
}

void releaseAndPassOn(int signal, siginfo_t* info, void* context)
{
    // Exchanging with null makes each releaseNow run at most once, even if a second listed signal
    // arrives during the first.
    if (InputFilter* filter = g_filter.exchange(nullptr))
        filter->releaseNow();
    if (VirtualInput* input = g_virtualInput.exchange(nullptr))
        input->releaseNow();
    const int index = indexOf(signal);
    if (index < 0)
        return;
    const struct sigaction& previous = g_previous[index];
    // The saved action is chained in its own form: a three-argument handler, ignore, a plain
    // handler, or the default action.
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN)
        return;
    if (previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: the signal stays blocked until this handler returns, then ends
    // the process as it would have without us.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

} // namespace

SignalRelease::SignalRelease(VirtualInput* virtualInput, InputFilter* filter)
{
    // The globals are set before the handlers are installed, so a signal arriving during the loop
    // already finds the backends.
    g_virtualInput = virtualInput;
    g_filter = filter;
    struct sigaction action = {};
    action.sa_sigaction = releaseAndPassOn;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SignalCount; ++i)
        sigaction(Signals[i], &action, &g_previous[i]);
}

SignalRelease::~SignalRelease()
{
    for (int i = 0; i < SignalCount; ++i)
        sigaction(Signals[i], &g_previous[i], nullptr);
    g_virtualInput = nullptr;
    g_filter = nullptr;
}
