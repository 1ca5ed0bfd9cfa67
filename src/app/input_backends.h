#pragma once

#include <QString>

#include <memory>

struct AppOptions;
class MacroClock;
class InputFilter;
class InputLabLog;
class ProcessLauncher;
class SignalRelease;
class VirtualInput;

// The input path's backends as the command line chooses them: the real ones of --input, or
// the input lab's script and log.
class InputBackends {
public:
    InputBackends();
    ~InputBackends();

    // Builds what options ask for; false with a message when a lab file cannot be used.
    bool choose(const AppOptions& options, ProcessLauncher* desktopLauncher, QString* error);

    VirtualInput* virtualInput() const { return m_virtualInput; }
    InputFilter* filter() const { return m_filter; }
    ProcessLauncher* macroLauncher() const { return m_macroLauncher; }
    MacroClock* clock() const { return m_clock.get(); }
    // The lab's log when a lab option is given, else null.
    InputLabLog* lab() const { return m_lab.get(); }
    // Which real backend --input picked: "x11", "evdev" or "none".
    QString realBackend() const { return m_real; }

    // What --input asks for, "auto" resolved: the console takes no devices unless named.
    static QString resolveReal(const QString& choice, bool headless);

private:
    void buildReal(const QString& backend);

    std::unique_ptr<MacroClock> m_clock;
    std::unique_ptr<InputLabLog> m_lab;
    std::unique_ptr<VirtualInput> m_ownedVirtualInput;
    std::unique_ptr<InputFilter> m_ownedFilter;
    std::unique_ptr<ProcessLauncher> m_labLauncher;
    std::unique_ptr<SignalRelease> m_signalRelease; // declared last: gone before the backends
    VirtualInput* m_virtualInput = nullptr;
    InputFilter* m_filter = nullptr;
    ProcessLauncher* m_macroLauncher = nullptr;
    QString m_real = QStringLiteral("none");
};
