#pragma once

#include "app/app_options.h"
#include "app/paths.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class ActiveWindow;
class AudioDecoder;
class InputFilter;
class InputLabLog;
class MacroClock;
class SignalRelease;
class VirtualInput;
class AudioOutput;
class Clock;
class DeviceNotifier;
class FileDialogs;
class KeyboardLayout;
class MouseHook;
class Notifier;
class PointerSettings;
class ProcessLauncher;
class QProcessEnvironment;
class QSystemTrayIcon;
class TrayBalloonNotifier;
class Sleeper;
class SleepMonitor;
class Spectrum;
class SystemProbe;
class UrlOpener;
class WindowFinder;

// The one place the client's operating-system pieces are chosen: the real
// Linux backends (or the input lab's stand-ins), from the command line and the
// environment. Everything else receives them as interfaces.
class PlatformBackends {
public:
    // paths: where the installation's device library and default lab are. Needs the application object.
    PlatformBackends(const AppOptions& options, const Paths& paths);
    ~PlatformBackends();

    PlatformBackends(const PlatformBackends&) = delete;
    PlatformBackends& operator=(const PlatformBackends&) = delete;

    // The device library to load and the lab it simulates (exported for our lab library).
    const QString& deviceLibrary() const { return m_deviceLibrary; }
    const QString& lab() const { return m_lab; }

    // Device arrivals and removals: real devices through udev, lab devices through the lab file. Starts them on
    // the first call (only the client instance that shows the devices needs them); lists those that started.
    QList<DeviceNotifier*> startDeviceNotifiers();
    // Resume from suspend (logind on the system D-Bus); started on the first call, null where there is none.
    SleepMonitor* startSleepMonitor();
    // The program of the active window, for per-application profiles: X11's, or in the console (which has no
    // desktop) the lab file's "activeProgram". Started on the first call, null where it cannot start.
    // limitation says why switching cannot follow every application here (empty when it can).
    ActiveWindow* startActiveWindow(QString* limitation);
    // Desktop notifications, else the tray's balloon, else the log; the console only logs.
    Notifier& notifier() { return *m_notifier; }
    // The balloon's tray, once the window has one.
    void setTray(QSystemTrayIcon* tray);
    std::shared_ptr<Sleeper> sleeper() const { return m_sleeper; }
    // Null in the console, which has no desktop to show a modal dialog on.
    FileDialogs* fileDialogs() const { return m_fileDialogs.get(); }
    ProcessLauncher& launcher() { return *m_launcher; }
    MouseHook& mouseHook() { return *m_mouseHook; }
    KeyboardLayout& keyboardLayout() { return *m_keyboard; }
    UrlOpener& urlOpener() { return *m_urlOpener; }
    WindowFinder& windowFinder() { return *m_windowFinder; }
    SystemProbe& systemProbe() { return *m_systemProbe; }
    // The X server's pointer settings, plus the running desktop's own (GNOME or KDE) where it keeps some.
    PointerSettings& pointerSettings() { return *m_pointerSettings; }

    // What the window process needs of the desktop, and nothing more.
    struct WindowPieces {
        std::unique_ptr<KeyboardLayout> keyboard;
        std::unique_ptr<UrlOpener> urlOpener;
    };
    static WindowPieces makeWindowPieces();
    // The doctor's view of the machine, also for tessavine --doctor, which builds nothing else.
    static std::unique_ptr<SystemProbe> makeSystemProbe();
    // The pointer settings for the desktop named by XDG_CURRENT_DESKTOP; backends receives what the chain holds.
    static std::unique_ptr<PointerSettings> makePointerSettings(
        const QProcessEnvironment& environment, std::vector<std::unique_ptr<PointerSettings>>* backends);
    // The music player's: libsndfile, then libmpg123 for MP3; PulseAudio; FFTW; the steady clock.
    AudioDecoder& audioDecoder() { return *m_audioDecoder; }
    AudioOutput& audioOutput() { return *m_audioOutput; }
    Spectrum& spectrum() { return *m_spectrum; }
    Clock& clock() { return *m_clock; }

    // The input path as the command line chooses it: the real backends of --input, or the input lab's script
    // and log. False, with a message, when a lab file cannot be used.
    bool chooseInput(const AppOptions& options, QString* error);
    // The virtual device and the key filter; null when none was chosen.
    VirtualInput* virtualInput() const { return m_virtualInput; }
    InputFilter* inputFilter() const { return m_filter; }
    // What macros start programs with: the desktop's launcher, or the input lab's log.
    ProcessLauncher* macroLauncher() const { return m_macroLauncher; }
    MacroClock& macroClock() { return *m_macroClock; }
    // The input lab's log when a lab option is given, else null.
    InputLabLog* inputLab() const { return m_inputLab.get(); }
    // What --input asks for, "auto" resolved: the console takes no devices unless named.
    static QString resolveRealInput(const QString& choice, bool headless);

private:
    QString m_deviceLibrary;
    QString m_lab;
    bool m_headless = false;
    bool m_notifiersStarted = false;
    std::unique_ptr<DeviceNotifier> m_udev;
    std::unique_ptr<DeviceNotifier> m_labWatcher;
    std::vector<std::unique_ptr<Notifier>> m_notifiers; // what the chain tries, in order
    TrayBalloonNotifier* m_balloon = nullptr;
    std::unique_ptr<SleepMonitor> m_sleepMonitor;
    bool m_sleepMonitorStarted = false;
    std::unique_ptr<ActiveWindow> m_activeWindow;
    QString m_activeWindowLimitation;
    bool m_activeWindowStarted = false;
    std::unique_ptr<Notifier> m_notifier;
    std::shared_ptr<Sleeper> m_sleeper;
    std::unique_ptr<FileDialogs> m_fileDialogs;
    std::unique_ptr<ProcessLauncher> m_launcher;
    std::unique_ptr<MouseHook> m_mouseHook;
    std::unique_ptr<KeyboardLayout> m_keyboard;
    std::unique_ptr<UrlOpener> m_urlOpener;
    std::unique_ptr<WindowFinder> m_windowFinder;
    std::unique_ptr<SystemProbe> m_systemProbe;
    std::vector<std::unique_ptr<PointerSettings>> m_pointerBackends;
    std::unique_ptr<PointerSettings> m_pointerSettings;
    std::unique_ptr<AudioDecoder> m_sndfile;
    std::unique_ptr<AudioDecoder> m_mpg123;
    std::unique_ptr<AudioDecoder> m_audioDecoder;
    std::unique_ptr<AudioOutput> m_audioOutput;
    std::unique_ptr<Spectrum> m_spectrum;
    std::unique_ptr<Clock> m_clock;

    void buildRealInput(const QString& backend);
    std::unique_ptr<MacroClock> m_macroClock;
    std::unique_ptr<InputLabLog> m_inputLab;
    std::unique_ptr<VirtualInput> m_ownedVirtualInput;
    std::unique_ptr<InputFilter> m_ownedFilter;
    std::unique_ptr<ProcessLauncher> m_labLauncher;
    std::unique_ptr<SignalRelease> m_signalRelease; // declared after the input backends: gone before them
    VirtualInput* m_virtualInput = nullptr;
    InputFilter* m_filter = nullptr;
    ProcessLauncher* m_macroLauncher = nullptr;
};
