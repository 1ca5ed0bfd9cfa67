// The composition root of the host: picks the backends and builds the client
// (devices, settings, profiles, game mode, music, the tray and the command
// socket, without the browser engine; the window is a process of its own that
// the host starts when it must show), or the scripting console with --headless.
#include "app/app_options.h"
#include "app/application.h"
#include "app/client_identity.h"
#include "app/command_families.h"
#include "app/crash/crash_handler.h"
#include "app/headless_console.h"
#include "app/paths.h"
#include "app/platform_backends.h"
#include "app/quit.h"
#include "audio/audio_data.h"
#include "devices/device_library_path.h"
#include "doctor/doctor.h"
#include "doctor/doctor_files.h"
#include "engine/browser_client.h"
#include "engine/headless/headless_engine.h"
#include "engine/headless/headless_view.h"
#include "engine/log.h"
#include "host/host_server.h"
#include "host/window_process.h"
#include "install/autostart_entry.h"
#include "macros/lab/input_lab_log.h"
#include "platform/linux/lab_file.h"
#include "platform/linux/x11_display.h"
#include "platform/system_probe.h"
#include "window/shell/system_tray.h"
#include "window/text_commands.h"
#include "window/window.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

// The window process's arguments: the host's own (the folders, the engine's), without the autostart mark,
// and the host's socket.
QStringList windowArguments(const QStringList& hostArguments, const QString& socket)
{
    QStringList arguments = hostArguments.mid(1);
    arguments.removeAll(QStringLiteral("-autostart"));
    return arguments << QStringLiteral("--host-socket") << socket;
}

// The window process's program, beside the device library.
QString windowProgram(const Paths& paths)
{
    return paths.libraryFolder + QStringLiteral("/tessavine-window");
}

} // namespace

int main(int argc, char** argv)
{
    enableX11Threads();
    const QStringList arguments = commandLine(argc, argv);
    const AppOptions options = parseAppOptions(arguments);
    for (const QString& error : options.errors)
        std::fprintf(stderr, "tessavine: %s\n", qPrintable(error));
    if (!options.errors.isEmpty()) {
        std::fprintf(stderr, "Try 'tessavine --help' for more information.\n");
        return 2;
    }
    if (options.help || options.version) {
        std::fputs(qPrintable(options.help ? usageText() : versionText()), stdout);
        return 0;
    }
    const Paths paths = currentPaths(options.appDir);
    if (options.doctor) {
        QCoreApplication doctor(argc, argv); // the session bus wants an application object
        const QVector<Diagnosis> findings
            = diagnose(*PlatformBackends::makeSystemProbe(),
                  chooseDeviceLibrary(options.deviceLibrary, options.lab, QProcessEnvironment::systemEnvironment(),
                      paths.deviceLibrary(), paths.defaultLab())
                      .libraryPath)
            + diagnoseFiles(paths.appFolder, paths.pagePack())
            + QVector<Diagnosis> { diagnoseWindowProgram(windowProgram(paths)) };
        std::fputs(qPrintable(formatReport(findings)), stdout);
        return blocksUse(findings) ? 1 : 0;
    }
    // A lab that is a FIFO, a device or an endless file would stall every reader of it: say so and stop.
    if (const QString problem = labFileProblem(chooseDeviceLibrary(options.deviceLibrary, options.lab,
            QProcessEnvironment::systemEnvironment(), paths.deviceLibrary(), paths.defaultLab())
                                                   .labPath);
        !problem.isEmpty()) {
        std::fprintf(stderr, "tessavine: cannot use the device lab %s\n", qPrintable(problem));
        return 1;
    }
    if (QString error; !createFolders(paths, &error)) {
        std::fprintf(stderr, "tessavine: cannot create a folder: %s\n", qPrintable(error));
        return 1;
    }
    if (QString error; !prepareDefaultLab(paths, &error))
        std::fprintf(stderr, "tessavine: no copy of the bundled device lab: %s\n", qPrintable(error));
    // The console needs no screen; it runs the same widgets off-screen.
    if (options.headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    Application app(argc, argv);
    const QString appFolder = paths.appFolder;
    engine::Log log(paths.logFile());
    // One log for everything: the keeper's and the other parts' warnings too.
    engine::forwardWarningsTo(&log);
    const auto stopForwarding = qScopeGuard([] { engine::forwardWarningsTo(nullptr); });
    CrashHandler crashHandler;
    if (!options.headless)
        crashHandler.install(
            CrashHandler::defaultDumpFolder(), CrashHandler::defaultReporter(paths.libraryFolder), &log);
    if (options.crashForTest)
        crashForTest();

    WindowTextCommands textCommands;
    engine::BrowserClient client(&textCommands);
    if (!options.url.isEmpty())
        client.setStartupUrl(options.url);
    engine::headless::HeadlessEngine engine(&client);
    engine::headless::HeadlessViewFactory views(&engine);
    PlatformBackends backends(options, paths);

    WindowServices windowServices;
    windowServices.client = &client;
    windowServices.views = &views;
    windowServices.keyboard = &backends.keyboardLayout();
    windowServices.appFolder = appFolder;
    windowServices.tempFolder = paths.tempFolder;
    windowServices.profilePackage = paths.profilePackage();

    // The one place the main window and its command families are put together,
    // for the desktop client and the console alike.
    if (QString error; !backends.chooseInput(options, &error)) {
        std::fprintf(stderr, "tessavine: %s\n", qPrintable(error));
        return 2;
    }
    const AutostartEntry autostartEntry(paths.configFolder, paths.executable);
    CommandFamilies::Settings familySettings;
    familySettings.appFolder = appFolder;
    familySettings.tempFolder = windowServices.tempFolder;
    familySettings.log = &log;
    familySettings.autostart = &autostartEntry;
    familySettings.packageManaged = paths.installed();
    // Images the user or a package added first, then those the client ships.
    familySettings.firmwareFolders = QStringList { appFolder + QStringLiteral("firmware"),
        paths.dataFolder + QStringLiteral("/firmware") };

    std::unique_ptr<Window> window;
    std::unique_ptr<CommandFamilies> families;
    const auto buildFamilies = [&] { families = std::make_unique<CommandFamilies>(*window, backends, familySettings); };
    const auto buildWindow = [&] {
        window = std::make_unique<Window>(windowServices);
        buildFamilies();
        return window.get();
    };

    int exitCode = 0;
    if (options.headless) {
        // Profiles follow the program the lab says is in front ("tessavine-lab focus").
        familySettings.activeWindow = backends.startActiveWindow(nullptr);
        buildWindow();
        HeadlessConsole console(&engine, stdout);
        console.addBusyCheck([&families] { return families->devices().updatingFirmware(); });
        console.addBusyCheck([&families] { return families->keeperBusy(); });
        // The input lab replays once every request has settled; the end waits for the replay and its macros.
        if (InputLabLog* lab = backends.inputLab()) {
            console.setSettledAction([lab] { lab->startReplay(); });
            console.addBusyCheck([lab, &families] { return lab->replayStarted() && !families->gameMode().isSettled(); });
        }
        QObject::connect(window.get(), &Window::quitRequested, &console, &HeadlessConsole::closeInput);
        QObject::connect(&console, &HeadlessConsole::finished, &app, [](int code) { QCoreApplication::exit(code); });
        startStdinReader(&console);
        exitCode = app.exec();
        // Keys and grabs are let go before the quick exit below skips every destructor.
        families->gameMode().stop();
        // The input reader may still be blocked on standard input: end here, output flushed.
        // Not fflush(nullptr): that also takes standard input's lock, which the blocked reader holds.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(exitCode);
    }

    Application::Services services;
    services.log = &log;
    services.windows = &backends.windowFinder();
    ClientIdentity identity;
    std::unique_ptr<host::HostServer> hostServer;
    std::unique_ptr<WindowProcess> windowProcess;
    services.startMainWindow = [&]() -> QWidget* {
        identity.loadClientConf(appFolder);
        // Profiles follow the application in front.
        QString windowLimitation;
        familySettings.activeWindow = backends.startActiveWindow(&windowLimitation);
        if (!windowLimitation.isEmpty())
            TESSAVINE_LOG_INFO(log, windowLimitation);
        // The host's window holds the command table and the host events; it is never shown.
        window = std::make_unique<Window>(windowServices);
        // The window process, scripts and tessavine-ctl reach the host through its command socket.
        hostServer = std::make_unique<host::HostServer>(window->dispatcher());
        const QString socket = host::HostServer::socketPath(QFileInfo(app.channel().serverPath()).absolutePath());
        if (QString error; !hostServer->listen(socket, &error))
            TESSAVINE_LOG_INFO(log, QStringLiteral("host socket: %1").arg(error));
        host::HostServer* server = hostServer.get();
        QObject::connect(window.get(), &Window::hostEventSent, server, &host::HostServer::broadcast);
        windowProcess = std::make_unique<WindowProcess>(windowProgram(paths),
            windowArguments(arguments, socket), [server] { server->broadcast(QStringLiteral("HostShowWindow"), {}); },
            &log);
        // The window process starts before the command families are built, and comes up beside them: its
        // connection is taken, and told the commands, only once this returns to the event loop.
        if (!app.autostart())
            windowProcess->show();
        buildFamilies();
        if (InputLabLog* lab = backends.inputLab())
            lab->startReplay();
        QObject::connect(window.get(), &Window::quitRequested, [] { requestQuit(); });
        auto* tray = new SystemTray(window.get(), &log); // lives as long as the window
        QObject::connect(tray, &SystemTray::closeApp, window.get(), &Window::oncloseApp);
        tray->setShowWindow([&windowProcess] { windowProcess->show(); });
        QObject::connect(server, &host::HostServer::noteReceived, tray, [tray](const QString& note) {
            if (note == QLatin1String("WindowHiddenByClose"))
                tray->noteHiddenByClose();
        });
        window->setCloseHides([tray] { return tray->closeHides(); });
        // The tray's game-mode switch shows the state and turns it on or off.
        GameMode& gameMode = families->gameMode();
        const auto showGameMode = [tray, &gameMode] { tray->showGameMode(gameMode.isOn(), gameMode.canBeOn()); };
        showGameMode();
        QObject::connect(&gameMode, &GameMode::changed, tray, showGameMode);
        VirtualDriveCommands& gameModeCommands = families->gameModeCommands();
        QObject::connect(tray, &SystemTray::gameModeRequested, &gameMode,
            [&gameModeCommands](bool on) { gameModeCommands.turn(on); });
        // Music that plays on after its page closed still shows where it comes from.
        if (AudioData* audio = families->audio())
            QObject::connect(audio, &AudioData::isPlayingChanged, tray,
                [tray, audio] { tray->showMusicPlaying(audio->isPlaying()); });
        backends.setTray(tray);
        // The window keeps its pages while the host needs them running: the music page turns the spectrum into
        // lighting while a track plays; a firmware update reports its steps to the page that started it.
        const auto tellBusy = [server, &families, last = std::make_shared<QVariantList>()] {
            const QVariantList busy { families->musicPlaying(), families->devices().updatingFirmware() };
            if (busy != *last || busy.contains(true)) {
                *last = busy;
                server->broadcast(QStringLiteral("HostBusy"), busy);
            }
        };
        if (AudioData* audio = families->audio())
            QObject::connect(audio, &AudioData::isPlayingChanged, server, tellBusy);
        QObject::connect(&families->devices(), &DeviceCommands::firmwareUpdateEnded, server, tellBusy);
        QObject::connect(server, &host::HostServer::clientsChanged, server, tellBusy);
        QObject::connect(window.get(), &Window::hostEventSent, server, [tellBusy](const QString& name) {
            if (name == QLatin1String("RefreshUpdateState"))
                tellBusy();
        });
        return window.get();
    };
    services.showMainWindow = [&windowProcess] {
        if (windowProcess)
            windowProcess->show();
    };
    if (const QByteArray timeout = qgetenv("TESSAVINE_INSTANCE_TIMEOUT_MS"); !timeout.isEmpty())
        services.channel.responseTimeoutMs = timeout.toInt();
    if (!quitRequested()) {
        app.start(services);
        exitCode = app.exec();
    }
    hostServer.reset();
    windowProcess.reset();
    families.reset();
    window.reset();
    if (removeTempOnExit())
        removeDirRecursively(paths.cacheFolder);
    return exitCode;
}
