#include "app/command_families.h"

#include "app/quit.h"
#include "engine/log.h"
#include "engine/view.h"
#include "window/window.h"

#include <QDir>
#include <QMutexLocker>

CommandFamilies::CommandFamilies(Window& window, const Options& options)
{
    // The one owner of device access: every family below lists, reads and writes devices through it.
    m_sessions = std::make_unique<DeviceSessions>(options.deviceLibrary, options.appFolder + QStringLiteral("devices"));
    if (engine::Log* log = options.log) {
        // The encoder thread writes too: lines reach the log on the GUI thread.
        m_sessions->counters().log = [log, &window](const QString& line) {
            QMetaObject::invokeMethod(&window, [log, line] { TESSAVINE_LOG_INFO(*log, line); });
        };
    }
    m_devices = std::make_unique<DeviceCommands>(*m_sessions, options.sleeper);

    m_encoder = std::make_unique<device_data_handler>(&m_encoderThread, m_sessions->writer());
    m_encoder->loadFunctionMap(QStringLiteral(":/drive/D2.0"));
    m_profiles = std::make_unique<ProfileCommands>(*m_encoder, *options.notifier);

    CommandDispatcher& dispatcher = window.dispatcher();
    DeviceCommands* devices = m_devices.get();
    devices->registerWith(dispatcher);
    ProfileCommands* profiles = m_profiles.get();
    profiles->registerWith(dispatcher);
    m_firmwareCatalog
        = std::make_unique<FirmwareCatalogCommands>(FirmwareCatalog(options.firmwareFolders), m_sessions->devices(),
            options.tempFolder.isEmpty() ? QDir::tempPath() : options.tempFolder);
    m_firmwareCatalog->registerWith(dispatcher);

    QObject::connect(devices, &DeviceCommands::hostEvent, &window, &Window::onHostEvent);
    QObject::connect(profiles, &ProfileCommands::hostEvent, &window, &Window::onHostEvent);
    QObject::connect(profiles, &ProfileCommands::evaluateScript, &window, [&window](const QString& script) {
        if (engine::View* view = window.mainView())
            view->evaluateJavaScript(script);
    });

    for (DeviceNotifier* notifier : options.deviceNotifiers)
        m_devices->addNotifier(notifier);

    // Wanted settings go back on devices at start, on arrival, after resume and after a firmware update.
    Keeper::Services keeperServices;
    keeperServices.sessions = m_sessions.get();
    keeperServices.notifier = options.notifier;
    keeperServices.firmwareRunning = [devices] { return devices->updatingFirmware(); };
    // Profile switches write from a thread of their own under the store's write lock: an update starts once the
    // one running has stopped.
    devices->setWaitForDeviceWrites([store = &m_sessions->store()] { QMutexLocker lock(&store->writeLock()); });
    m_keeper = std::make_unique<Keeper>(keeperServices);
    QObject::connect(m_keeper.get(), &Keeper::hostEvent, &window, &Window::onHostEvent);
    QObject::connect(devices, &DeviceCommands::firmwareUpdateEnded, m_keeper.get(), &Keeper::onFirmwareUpdateEnded);
    for (DeviceNotifier* notifier : options.deviceNotifiers)
        m_keeper->addNotifier(notifier);
    if (options.sleepMonitor)
        m_keeper->addSleepMonitor(options.sleepMonitor);
    m_keeperCommands
        = std::make_unique<KeeperCommands>(*m_sessions, *m_keeper, options.appFolder + QStringLiteral("backups"));
    m_keeperCommands->registerWith(dispatcher);
    if (options.activeWindow)
        m_keeperCommands->setActiveWindow(options.activeWindow);
    QObject::connect(m_keeperCommands.get(), &KeeperCommands::hostEvent, &window, &Window::onHostEvent);

    m_codeTable.load();

    GameMode::Pieces game { options.virtualInput, options.inputFilter, options.macroClock, options.macroLauncher,
        [this](const QString& name) { return m_codeTable.lookupHidCode(name); } };
    m_gameMode = std::make_unique<GameMode>(game);
    if (engine::Log* log = options.log)
        QObject::connect(m_gameMode.get(), &GameMode::logLine, m_gameMode.get(),
            [log](const QString& line) { TESSAVINE_LOG_INFO(*log, line); });
    // Game mode starts as the person left it: on, unless they turned it off.
    const QString gameModeChoice = options.appFolder + QStringLiteral("gamemode.json");
    m_virtualDrive = std::make_unique<VirtualDriveCommands>(*m_gameMode, options.notifier, gameModeChoice);
    m_virtualDrive->registerWith(dispatcher);
    QObject::connect(m_virtualDrive.get(), &VirtualDriveCommands::hostEvent, &window, &Window::onHostEvent);
    m_gameMode->start(VirtualDriveCommands::rememberedOn(gameModeChoice));

    // Each family comes with the desktop piece it needs; one not given leaves its commands unanswered.
    if (options.mouseHook) {
        FileCommands::Options fileOptions;
        fileOptions.readFolder = options.tempFolder;
        fileOptions.writeFolder = options.appFolder;
        m_files = std::make_unique<FileCommands>(fileOptions, *options.mouseHook);
        m_files->registerWith(dispatcher);
        QObject::connect(&window, &Window::writeModifiedFiles, m_files.get(), &FileCommands::writeModifiedFiles);
    }
    if (options.pointerSettings) {
        m_pointer = std::make_unique<PointerSettingsCommands>(*options.pointerSettings);
        m_pointer->registerWith(dispatcher);
    }
    if (options.dialogs) {
        m_dialogs = std::make_unique<DialogCommands>(*options.dialogs, &window, QDir::homePath());
        m_dialogs->registerWith(dispatcher);
    }
    if (options.launcher) {
        m_programs = std::make_unique<ProgramCommands>(*options.launcher, options.appFolder);
        m_programs->registerWith(dispatcher);
        if (options.packageManaged)
            m_programs->setPackageManaged(options.notifier);
        QObject::connect(m_programs.get(), &ProgramCommands::hostEvent, &window, &Window::onHostEvent);
        QObject::connect(m_programs.get(), &ProgramCommands::updaterStarted, &window, [&window] {
            setRemoveTempOnExit(true);
            // Queued: the update command returns and lets go of its request before the quit settles the page.
            QMetaObject::invokeMethod(&window, &Window::oncloseApp, Qt::QueuedConnection);
        });
    }
    if (options.systemProbe) {
        m_diagnostics = std::make_unique<DiagnosticsCommands>(*options.systemProbe, options.deviceLibrary);
        m_diagnostics->registerWith(dispatcher);
    }
    if (options.autostart) {
        m_autostart = std::make_unique<AutostartCommands>(*options.autostart);
        m_autostart->registerWith(dispatcher);
    }

    if (options.audioDecoder && options.audioOutput && options.spectrum && options.clock) {
        m_silence = std::make_unique<NullAudioOutput>(*options.clock);
        m_player = std::make_unique<MusicPlayer>(
            *options.audioDecoder, *options.audioOutput, *m_silence, *options.spectrum);
        m_player->start();
        m_audio = std::make_unique<AudioData>(*m_player);
        // When the music ends or is stopped, the keyboards get their own lighting back, and music frames still
        // on their way are dropped.
        m_profiles->setMusicPlaying([this] { return m_player->isPlaying(); });
        Keeper* keeper = m_keeper.get();
        engine::Log* log = options.log;
        QObject::connect(m_audio.get(), &AudioData::playbackEnded, keeper, [keeper, log](qint64 lateMs) {
            const int handedBack = keeper->restoreLighting();
            if (log)
                TESSAVINE_LOG_INFO(*log,
                    QStringLiteral("music: the track ended; its events stopped %1 ms after its end; lighting handed "
                                   "back to %2 devices")
                        .arg(lateMs)
                        .arg(handedBack));
        });
        QObject::connect(
            m_audio.get(), &AudioData::playbackStopped, keeper, [keeper] { keeper->restoreLighting(); });
        m_musicCommands = std::make_unique<MusicCommands>(*m_audio, options.appFolder);
        m_musicCommands->registerWith(dispatcher);
        QObject::connect(m_musicCommands.get(), &MusicCommands::hostEvent, &window, &Window::onHostEvent);
        // A file the user picked in the dialog may be played where it lies.
        if (m_dialogs)
            QObject::connect(m_dialogs.get(), &DialogCommands::fileChosen, m_musicCommands.get(),
                &MusicCommands::allowChosenFile);
    }
}

CommandFamilies::~CommandFamilies()
{
    // Nothing stays pressed or grabbed once the families are gone.
    m_virtualDrive.reset();
    m_gameMode.reset();
    m_encoderThread.quit();
    m_encoderThread.wait();
    m_sessions->writer().flushLighting();
}
