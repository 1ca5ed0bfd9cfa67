/*
 * Picks and owns the input path's backends: a real virtual-input and filter pair for X11 or evdev,
 * or the input lab's script filter and logging virtual input. choose runs once. With no lab option
 * it resolves "auto" through resolveReal, and buildReal makes the pair plus a SignalRelease over
 * it. The unique_ptrs own the objects and the raw pointers are what the getters hand out. In lab
 * mode no real pair is built, so realBackend stays "none".
 */
#include "app/input_backends.h"

#include "app/app_options.h"
#include "app/signal_release.h"
#include "macros/lab/input_lab_log.h"
#include "macros/lab/lab_virtual_input.h"
#include "macros/lab/script_input_filter.h"
#include "platform/linux/evdev_input_filter.h"
#include "platform/linux/steady_macro_clock.h"
#include "platform/linux/uinput_virtual_input.h"
#include "platform/linux/xi2_input_filter.h"
#include "platform/linux/xtest_virtual_input.h"

InputBackends::InputBackends()
    : m_clock(std::make_unique<SteadyMacroClock>())
{
}

InputBackends::~InputBackends() = default;

bool InputBackends::choose(const AppOptions& options, ProcessLauncher* desktopLauncher, QString* error)
{
    // The desktop launcher is the default; only an opened lab log replaces it below.
    m_macroLauncher = desktopLauncher;
    m_real = QStringLiteral("none");

    if (options.inputSource.isEmpty() && options.inputLog.isEmpty()) {
        buildReal(resolveReal(options.input, options.headless));
        return true;
    }
    m_lab = std::make_unique<InputLabLog>();
    // The script is read before the log is opened, and the log may not be the script: opening it empties it.
    std::unique_ptr<ScriptInputFilter> script;
    if (!options.inputSource.isEmpty()) {
        script = std::make_unique<ScriptInputFilter>(m_lab.get());
        // The "script:" prefix is cut by its length alone, so "script:keys.txt" loads "keys.txt".
        if (!script->load(options.inputSource.mid(int(qstrlen("script:"))), error))
            return false;
    }
    if (!options.inputLog.isEmpty()) {
        // The script's file identity goes to open so it can tell whether the log path is the
        // script itself.
        if (!m_lab->open(options.inputLog, error, script ? script->fileIdentity() : std::nullopt))
            return false;
        // With a log, injected input and launched processes are recorded there instead of reaching
        // devices and the desktop.
        m_ownedVirtualInput = std::make_unique<LabVirtualInput>(m_lab.get());
        m_virtualInput = m_ownedVirtualInput.get();
        m_labLauncher = std::make_unique<LabProcessLauncher>(m_lab.get());
        m_macroLauncher = m_labLauncher.get();
    }
    // The script is kept only once the log opened; on an earlier failure it dies with the local. A
    // log without a script leaves the filter null, and a script without a log leaves the virtual
    // input null.
    if (script) {
        m_ownedFilter = std::move(script);
        m_filter = m_ownedFilter.get();
    }
    return true;
}

QString InputBackends::resolveReal(const QString& choice, bool headless)
{
    // Any name but "auto" comes back unchanged, even an unknown one; buildReal turns that into
    // "none".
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

void InputBackends::buildReal(const QString& backend)
{
    if (backend == QLatin1String("x11")) {
        m_ownedVirtualInput = std::make_unique<XTestVirtualInput>();
        m_ownedFilter = std::make_unique<Xi2InputFilter>();
    } else if (backend == QLatin1String("evdev")) {
        m_ownedVirtualInput = std::make_unique<UinputVirtualInput>();
        m_ownedFilter = std::make_unique<EvdevInputFilter>();
    } else {
        // "none" and unknown names leave both pointers null and build no SignalRelease.
        m_real = QStringLiteral("none");
        return;
    }
    m_real = backend;
    m_virtualInput = m_ownedVirtualInput.get();
    m_filter = m_ownedFilter.get();
    // SignalRelease holds raw pointers to the owned pair; it is declared last, so it is destroyed
    // first.
    m_signalRelease = std::make_unique<SignalRelease>(m_virtualInput, m_filter);
}
