/*
 * Builds the client's Linux backends once, in the constructor, from the options, the paths and the
 * environment, and hands them out through the header's accessors. Device watchers, the sleep
 * monitor and the active-window tracker start lazily. A flag makes the first call the only
 * attempt, so a failed start stays null and is never retried. chooseInput is a separate, later
 * step. It builds either the real input backends or the input lab's script, log and launcher, and
 * it may repoint the macro launcher that the constructor set.
 */
#include "app/platform_backends.h"

#include "app/signal_release.h"
#include "devices/device_library_path.h"
#include "macros/lab/input_lab_log.h"
#include "macros/lab/lab_virtual_input.h"
#include "macros/lab/script_input_filter.h"
#include "platform/linux/evdev_input_filter.h"
#include "platform/linux/steady_macro_clock.h"
#include "platform/linux/uinput_virtual_input.h"
#include "platform/linux/xi2_input_filter.h"
#include "platform/linux/xtest_virtual_input.h"
#include "platform/linux/dbus_notifier.h"
#include "platform/fallback_audio_decoder.h"
#include "platform/linux/audio/fftw_spectrum.h"
#include "platform/linux/audio/mpg123_audio_decoder.h"
#include "platform/linux/audio/pulse_audio_output.h"
#include "platform/linux/audio/sndfile_audio_decoder.h"
#include "platform/linux/desktop_url_opener.h"
#include "platform/linux/detached_process_launcher.h"
#include "platform/linux/ewmh_window_finder.h"
#include "platform/linux/gsettings_pointer_settings.h"
#include "platform/linux/kde_pointer_settings.h"
#include "platform/linux/lab_file_active_window.h"
#include "platform/linux/lab_file_device_notifier.h"
#include "platform/linux/linux_system_probe.h"
#include "platform/linux/log_notifier.h"
#include "platform/linux/logind_sleep_monitor.h"
#include "platform/linux/qt_file_dialogs.h"
#include "platform/linux/steady_clock.h"
#include "platform/linux/thread_sleeper.h"
#include "platform/linux/tray_balloon_notifier.h"
#include "platform/linux/udev_device_notifier.h"
#include "platform/linux/x11_active_window.h"
#include "platform/linux/x11_pointer_settings.h"
#include "platform/linux/xi2_mouse_hook.h"
#include "platform/linux/xkb_keyboard_layout.h"
#include "platform/notifier_chain.h"
#include "platform/pointer_settings_chain.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

// Static and independent of any instance, so the window process gets only a keyboard layout and a
// URL opener without building the rest.
PlatformBackends::WindowPieces PlatformBackends::makeWindowPieces()
{
    WindowPieces pieces;
    pieces.keyboard = std::make_unique<XkbKeyboardLayout>();
    pieces.urlOpener = std::make_unique<DesktopUrlOpener>();
    return pieces;
}

PlatformBackends::PlatformBackends(const AppOptions& options, const Paths& paths)
{
    // m_lab, the lab settled on here, also feeds the lab-file device watcher and the console's
    // active window.
    const DeviceLibraryChoice choice = chooseDeviceLibrary(options.deviceLibrary, options.lab,
        QProcessEnvironment::systemEnvironment(), paths.deviceLibrary(), paths.defaultLab());
    m_deviceLibrary = choice.libraryPath;
    m_lab = choice.labPath;
    m_headless = options.headless;
    // Our lab library reads the lab's path from the environment at its first call.
    exportLabPath(m_lab);

    // The console only logs. Otherwise the chain holds D-Bus, then the tray balloon, then the log.
    // m_balloon keeps a raw pointer taken before the move so setTray can reach it. It stays null
    // in the console, so setTray does nothing there.
    if (options.headless) {
        m_notifier = std::make_unique<LogNotifier>();
    } else {
        auto balloon = std::make_unique<TrayBalloonNotifier>();
        m_balloon = balloon.get();
        m_notifiers.push_back(std::make_unique<DBusNotifier>());
        m_notifiers.push_back(std::move(balloon));
        m_notifiers.push_back(std::make_unique<LogNotifier>());
        // The chain holds non-owning pointers; m_notifiers is declared before m_notifier, so the
        // chain is destroyed first.
        QList<Notifier*> chain;
        for (const auto& notifier : m_notifiers)
            chain.append(notifier.get());
        m_notifier = std::make_unique<NotifierChain>(chain);
    }
    m_sleeper = std::make_shared<ThreadSleeper>();
    if (!options.headless)
        m_fileDialogs = std::make_unique<QtFileDialogs>();
    m_launcher = std::make_unique<DetachedProcessLauncher>();
    m_mouseHook = std::make_unique<Xi2MouseHook>();
    m_keyboard = std::make_unique<XkbKeyboardLayout>();
    m_urlOpener = std::make_unique<DesktopUrlOpener>();
    m_windowFinder = std::make_unique<EwmhWindowFinder>();
    m_sndfile = std::make_unique<SndfileAudioDecoder>();
    m_mpg123 = std::make_unique<Mpg123AudioDecoder>();
    // The fallback borrows the two decoders; they are declared before m_audioDecoder, so they
    // outlive it.
    m_audioDecoder = std::make_unique<FallbackAudioDecoder>(QVector<AudioDecoder*> { m_sndfile.get(), m_mpg123.get() });
    m_audioOutput = std::make_unique<PulseAudioOutput>();
    m_spectrum = std::make_unique<FftwSpectrum>();
    m_clock = std::make_unique<SteadyClock>();
    m_macroClock = std::make_unique<SteadyMacroClock>();
    // Macros use the desktop launcher unless chooseInput swaps in the lab's.
    m_macroLauncher = m_launcher.get();
    m_systemProbe = makeSystemProbe();
    m_pointerSettings = makePointerSettings(QProcessEnvironment::systemEnvironment(), &m_pointerBackends);
}

std::unique_ptr<PointerSettings> PlatformBackends::makePointerSettings(
    const QProcessEnvironment& environment, std::vector<std::unique_ptr<PointerSettings>>* backends)
{
    // X11 is always first, and desktop backends follow it. For XDG_CURRENT_DESKTOP=ubuntu:GNOME
    // the split gives ubuntu and GNOME, matched without case, so the GNOME backend is tried. An
    // unset variable gives one empty entry, and only X11 remains.
    backends->push_back(std::make_unique<X11PointerSettings>());
    // XDG_CURRENT_DESKTOP lists the desktop and the ones it derives from, colon-separated.
    const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    if (desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive)) {
        auto gnome = std::make_unique<GsettingsPointerSettings>();
        // GNOME's backend is kept only if available() says so; KDE's is added unchecked.
        if (gnome->available())
            backends->push_back(std::move(gnome));
    }
    if (desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive))
        backends->push_back(std::make_unique<KdePointerSettings>(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    std::vector<PointerSettings*> chain;
    for (const auto& backend : *backends)
        chain.push_back(backend.get());
    return std::make_unique<PointerSettingsChain>(chain);
}

std::unique_ptr<SystemProbe> PlatformBackends::makeSystemProbe()
{
    return std::make_unique<LinuxSystemProbe>();
}

PlatformBackends::~PlatformBackends() = default;

void PlatformBackends::setTray(QSystemTrayIcon* tray)
{
    if (m_balloon)
        m_balloon->setTray(tray);
}

QList<DeviceNotifier*> PlatformBackends::startDeviceNotifiers()
{
    // The first call tries both watchers once, and one whose start fails is dropped for good.
    // Every call lists only those that started, so the list may be empty.
    if (!m_notifiersStarted) {
        m_notifiersStarted = true;
        auto udev = std::make_unique<UdevDeviceNotifier>();
        if (udev->start())
            m_udev = std::move(udev);
        auto labWatcher = std::make_unique<LabFileDeviceNotifier>(m_lab);
        if (labWatcher->start())
            m_labWatcher = std::move(labWatcher);
    }
    QList<DeviceNotifier*> notifiers;
    for (const auto* owned : { &m_udev, &m_labWatcher }) {
        if (*owned)
            notifiers.append(owned->get());
    }
    return notifiers;
}

ActiveWindow* PlatformBackends::startActiveWindow(QString* limitation)
{
    // The console follows the lab file rather than X11. The limitation is taken before start and
    // cached, so it is still reported when start fails and the returned window is null.
    if (!m_activeWindowStarted) {
        m_activeWindowStarted = true;
        std::unique_ptr<ActiveWindow> window;
        if (m_headless)
            window = std::make_unique<LabFileActiveWindow>(m_lab);
        else
            window = std::make_unique<X11ActiveWindow>();
        m_activeWindowLimitation = window->limitation();
        if (window->start())
            m_activeWindow = std::move(window);
    }
    if (limitation)
        *limitation = m_activeWindowLimitation;
    return m_activeWindow.get();
}

SleepMonitor* PlatformBackends::startSleepMonitor()
{
    if (!m_sleepMonitorStarted) {
        m_sleepMonitorStarted = true;
        auto monitor = std::make_unique<LogindSleepMonitor>();
        if (monitor->start())
            m_sleepMonitor = std::move(monitor);
    }
    return m_sleepMonitor.get();
}

bool PlatformBackends::chooseInput(const AppOptions& options, QString* error)
{
    // With no script and no input log, the real backends named by --input are built and this call
    // cannot fail.
    if (options.inputSource.isEmpty() && options.inputLog.isEmpty()) {
        buildRealInput(resolveRealInput(options.input, options.headless));
        return true;
    }
    // The lab log exists even for a script alone, since the script filter is built on it. Left
    // unopened, it gets no virtual input or lab launcher, so virtualInput() stays null.
    m_inputLab = std::make_unique<InputLabLog>();
    // The script is read before the log is opened, and the log may not be the script: opening it empties it.
    std::unique_ptr<ScriptInputFilter> script;
    if (!options.inputSource.isEmpty()) {
        script = std::make_unique<ScriptInputFilter>(m_inputLab.get());
        // mid drops the "script:" prefix by its length, so "script:a.txt" loads "a.txt". A failed
        // load returns before the log is touched.
        if (!script->load(options.inputSource.mid(int(qstrlen("script:"))), error))
            return false;
    }
    if (!options.inputLog.isEmpty()) {
        if (!m_inputLab->open(options.inputLog, error, script ? script->fileIdentity() : std::nullopt))
            return false;
        m_ownedVirtualInput = std::make_unique<LabVirtualInput>(m_inputLab.get());
        m_virtualInput = m_ownedVirtualInput.get();
        m_labLauncher = std::make_unique<LabProcessLauncher>(m_inputLab.get());
        m_macroLauncher = m_labLauncher.get();
    }
    if (script) {
        m_ownedFilter = std::move(script);
        m_filter = m_ownedFilter.get();
    }
    return true;
}

// Any value other than "auto" passes through unchecked; buildRealInput treats names it does not
// know like "none".
QString PlatformBackends::resolveRealInput(const QString& choice, bool headless)
{
    if (choice != QLatin1String("auto"))
        return choice;
    // A script run of the console must not take the user's keyboard and mouse.
    if (headless)
        return QStringLiteral("none");
    // The kernel's devices work under any desktop, with or without X.
    if (EvdevInputFilter().available())
        return QStringLiteral("evdev");
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("x11");
    return QStringLiteral("none");
}

void PlatformBackends::buildRealInput(const QString& backend)
{
    // Unknown names and "none" build nothing: both pointers stay null and no signal handlers are
    // installed.
    if (backend == QLatin1String("x11")) {
        m_ownedVirtualInput = std::make_unique<XTestVirtualInput>();
        m_ownedFilter = std::make_unique<Xi2InputFilter>();
    } else if (backend == QLatin1String("evdev")) {
        m_ownedVirtualInput = std::make_unique<UinputVirtualInput>();
        m_ownedFilter = std::make_unique<EvdevInputFilter>();
    } else {
        return;
    }
    m_virtualInput = m_ownedVirtualInput.get();
    m_filter = m_ownedFilter.get();
    // SignalRelease borrows both backends so a terminating signal can call releaseNow on them.
    m_signalRelease = std::make_unique<SignalRelease>(m_virtualInput, m_filter);
}
