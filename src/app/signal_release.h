#pragma once

class InputFilter;
class VirtualInput;

// Releases the keys and buttons of the input backends when the process is ended by a
// signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) or dies of a crash signal (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT). The handler only calls the backends' lock-free releaseNow()
// (raw requests on a connection opened beforehand), then hands the signal to the handler
// that was there before (the crash reporter's) or to the default action. Grabs end with the
// process: the X server drops them with its connection, the kernel with the device file.
class SignalRelease {
public:
    SignalRelease(VirtualInput* virtualInput, InputFilter* filter);
    ~SignalRelease(); // puts the previous handlers back
    SignalRelease(const SignalRelease&) = delete;
    SignalRelease& operator=(const SignalRelease&) = delete;
};
