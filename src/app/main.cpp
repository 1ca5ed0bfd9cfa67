// The composition root: picks the backends and builds the client, or the
// scripting console with --headless.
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
#include "browser/client_handler.h"
#include "browser/page_server.h"
#include "browser/resource_loader.h"
#include "devices/device_library_path.h"
#include "doctor/doctor.h"
#include "doctor/doctor_files.h"
#include "engine/browser_client.h"
#include "engine/headless/headless_engine.h"
#include "engine/headless/headless_view.h"
#include "engine/log.h"
#include "engine/webengine/engine_switches.h"
#include "engine/webengine/webengine.h"
#include "engine/webengine/webengine_view.h"
#include "host/host_server.h"
#include "install/autostart_entry.h"
#include "macros/lab/input_lab_log.h"
#include "platform/linux/lab_file.h"
#include "platform/linux/x11_display.h"
#include "platform/system_probe.h"
#include "window/idle_page_release.h"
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

int main(int argc, char** argv)
{
    enableX11Threads();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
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
            + diagnoseFiles(paths.appFolder, paths.pagePack());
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

    // The real browser: the page server is bound and the engine switches and
    // custom scheme are settled before the application object exists, as the
    // engine reads them only then.
    std::unique_ptr<browser::PageServer> pageServer;
    std::unique_ptr<engine::webengine::EngineArguments> engineArguments;
    if (!options.headless) {
        const bool root = geteuid() == 0;
        auto pack = std::make_shared<ThemePack>();
        if (!pack->load(paths.pagePack()))
            std::fprintf(stderr, "tessavine: no usable page pack %s\n", qPrintable(paths.pagePack()));
        pageServer = std::make_unique<browser::PageServer>(std::make_shared<browser::ResourceLoader>(pack));
        if (!pageServer->start())
            std::fprintf(stderr, "tessavine: the page server could not listen on 127.0.0.1\n");
        engine::webengine::registerCustomSchemes();
        engine::webengine::prepareEngineEnvironment(root);
        engineArguments = std::make_unique<engine::webengine::EngineArguments>(
            argc, argv, engine::webengine::engineSwitches(browser::pageHost(), pageServer->port(), root));
    }

    Application app(engineArguments ? engineArguments->argc() : argc, engineArguments ? engineArguments->argv() : argv);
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

    browser::ClientHandler clientHandler(&client, appFolder, &log, &backends.urlOpener());
    std::unique_ptr<engine::webengine::WebEngine> webEngine;
    std::unique_ptr<engine::webengine::WebEngineViewFactory> webViews;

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
    const auto buildWindow = [&] {
        window = std::make_unique<Window>(windowServices);
        families = std::make_unique<CommandFamilies>(*window, backends, familySettings);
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
    std::unique_ptr<IdlePageRelease> idleRelease;
    std::unique_ptr<host::HostServer> hostServer;
    services.startMainWindow = [&]() -> QWidget* {
        identity.loadClientConf(appFolder);
        // Only the running instance opens the engine's profile; a second start never does.
        engine::webengine::WebEngineSettings settings;
        settings.storageFolder = paths.cacheFolder;
        settings.mouseCursorChangeDisabled = options.mouseCursorChangeDisabled;
        settings.hostSchemes.append(QByteArrayLiteral("tessavine"));
        webEngine = std::make_unique<engine::webengine::WebEngine>(&client, &clientHandler, settings);
        webViews = std::make_unique<engine::webengine::WebEngineViewFactory>(webEngine.get());
        windowServices.views = webViews.get();
        // Profiles follow the application in front.
        QString windowLimitation;
        familySettings.activeWindow = backends.startActiveWindow(&windowLimitation);
        if (!windowLimitation.isEmpty())
            TESSAVINE_LOG_INFO(log, windowLimitation);
        buildWindow();
        if (InputLabLog* lab = backends.inputLab())
            lab->startReplay();
        // Scripts and tessavine-ctl reach the running client through its command socket.
        hostServer = std::make_unique<host::HostServer>(window->dispatcher());
        if (QString error; !hostServer->listen(
                host::HostServer::socketPath(QFileInfo(app.channel().serverPath()).absolutePath()), &error))
            TESSAVINE_LOG_INFO(log, QStringLiteral("host socket: %1").arg(error));
        QObject::connect(window.get(), &Window::hostEventSent, hostServer.get(), &host::HostServer::broadcast);
        QObject::connect(window.get(), &Window::quitRequested, [] { requestQuit(); });
        auto* tray = new SystemTray(window.get(), &log); // lives as long as the window
        QObject::connect(tray, &SystemTray::closeApp, window.get(), &Window::oncloseApp);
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
        idleRelease = std::make_unique<IdlePageRelease>(
            window.get(), [&window] { return window->pageViews(); }, std::chrono::seconds(options.releasePageAfter),
            &log);
        // The music page turns the spectrum into lighting frames: it runs while a track plays.
        idleRelease->addKeepRule(QStringLiteral("music lighting"),
            IdlePageRelease::keepPageWhile(
                client, AudioData::musicPageUrl(), [&families] { return families->musicPlaying(); }));
        // A firmware update reports its steps to the page that started it.
        idleRelease->addKeepRule(QStringLiteral("firmware update"),
            [&families](const engine::View&) { return families->devices().updatingFirmware(); });
        window->firstShow(app.autostart());
        return window.get();
    };
    if (const QByteArray timeout = qgetenv("TESSAVINE_INSTANCE_TIMEOUT_MS"); !timeout.isEmpty())
        services.channel.responseTimeoutMs = timeout.toInt();
    if (!quitRequested()) {
        app.start(services);
        exitCode = app.exec();
    }
    idleRelease.reset();
    hostServer.reset();
    families.reset();
    window.reset();
    if (removeTempOnExit())
        removeDirRecursively(paths.cacheFolder);
    return exitCode;
}
