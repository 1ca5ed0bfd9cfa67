#include "app/command_families.h"

#include "app/platform_backends.h"
#include "app/quit.h"
#include "engine/log.h"
#include "window/window.h"

#include <QDir>
#include <QMutexLocker>

CommandFamilies::CommandFamilies(Window& window, PlatformBackends& backends, const Settings& settings)
{
    // The one owner of device access: every family below lists, reads and writes devices through it.
    m_sessions = std::make_unique<DeviceSessions>(backends.deviceLibrary(), settings.appFolder + QStringLiteral("devices"));
    if (engine::Log* log = settings.log) {
        // The encoder thread writes too: lines reach the log on the GUI thread.
        m_sessions->counters().log = [log, &window](const QString& line) {
            QMetaObject::invokeMethod(&window, [log, line] { TESSAVINE_LOG_INFO(*log, line); });
        };
    }
    m_devices = std::make_unique<DeviceCommands>(*m_sessions, backends.sleeper());

    m_encoder = std::make_unique<device_data_handler>(&m_encoderThread, m_sessions->writer());
    m_encoder->loadFunctionMap(QStringLiteral(":/drive/D2.0"));
    m_profiles = std::make_unique<ProfileCommands>(*m_encoder, backends.notifier());

    CommandDispatcher& dispatcher = window.dispatcher();
    DeviceCommands* devices = m_devices.get();
    devices->registerWith(dispatcher);
    ProfileCommands* profiles = m_profiles.get();
    profiles->registerWith(dispatcher);
    m_firmwareCatalog
        = std::make_unique<FirmwareCatalogCommands>(FirmwareCatalog(settings.firmwareFolders), m_sessions->devices(),
            settings.tempFolder.isEmpty() ? QDir::tempPath() : settings.tempFolder);
    m_firmwareCatalog->registerWith(dispatcher);

    QObject::connect(devices, &DeviceCommands::hostEvent, &window, &Window::onHostEvent);
    QObject::connect(profiles, &ProfileCommands::hostEvent, &window, &Window::onHostEvent);

    const QList<DeviceNotifier*> deviceNotifiers = backends.startDeviceNotifiers();
    for (DeviceNotifier* notifier : deviceNotifiers)
        m_devices->addNotifier(notifier);

    // Wanted settings go back on devices at start, on arrival, after resume and after a firmware update.
    Keeper::Services keeperServices;
    keeperServices.sessions = m_sessions.get();
    keeperServices.notifier = &backends.notifier();
    keeperServices.firmwareRunning = [devices] { return devices->updatingFirmware(); };
    // Profile switches write from a thread of their own under the store's write lock: an update starts once the
    // one running has stopped.
    devices->setWaitForDeviceWrites([store = &m_sessions->store()] { QMutexLocker lock(&store->writeLock()); });
    m_keeper = std::make_unique<Keeper>(keeperServices);
    QObject::connect(m_keeper.get(), &Keeper::hostEvent, &window, &Window::onHostEvent);
    QObject::connect(devices, &DeviceCommands::firmwareUpdateEnded, m_keeper.get(), &Keeper::onFirmwareUpdateEnded);
    for (DeviceNotifier* notifier : deviceNotifiers)
        m_keeper->addNotifier(notifier);
    if (SleepMonitor* sleepMonitor = backends.startSleepMonitor())
        m_keeper->addSleepMonitor(sleepMonitor);
    m_keeperCommands
        = std::make_unique<KeeperCommands>(*m_sessions, *m_keeper, settings.appFolder + QStringLiteral("backups"));
    m_keeperCommands->registerWith(dispatcher);
    if (settings.activeWindow)
        m_keeperCommands->setActiveWindow(settings.activeWindow);
    QObject::connect(m_keeperCommands.get(), &KeeperCommands::hostEvent, &window, &Window::onHostEvent);

    m_codeTable.load();

    GameMode::Pieces game { backends.virtualInput(), backends.inputFilter(), &backends.macroClock(),
        backends.macroLauncher(),
        [this](const QString& name) { return m_codeTable.lookupHidCode(name); } };
    m_gameMode = std::make_unique<GameMode>(game);
    if (engine::Log* log = settings.log)
        QObject::connect(m_gameMode.get(), &GameMode::logLine, m_gameMode.get(),
            [log](const QString& line) { TESSAVINE_LOG_INFO(*log, line); });
    // Game mode starts as the person left it: on, unless they turned it off.
    const QString gameModeChoice = settings.appFolder + QStringLiteral("gamemode.json");
    m_virtualDrive = std::make_unique<VirtualDriveCommands>(*m_gameMode, &backends.notifier(), gameModeChoice);
    m_virtualDrive->registerWith(dispatcher);
    QObject::connect(m_virtualDrive.get(), &VirtualDriveCommands::hostEvent, &window, &Window::onHostEvent);
    m_gameMode->start(VirtualDriveCommands::rememberedOn(gameModeChoice));

    {
        FileCommands::Options fileOptions;
        fileOptions.readFolder = settings.tempFolder;
        fileOptions.writeFolder = settings.appFolder;
        m_files = std::make_unique<FileCommands>(fileOptions, backends.mouseHook());
        m_files->registerWith(dispatcher);
        QObject::connect(&window, &Window::writeModifiedFiles, m_files.get(), &FileCommands::writeModifiedFiles);
    }
    m_pointer = std::make_unique<PointerSettingsCommands>(backends.pointerSettings());
    m_pointer->registerWith(dispatcher);
    // The console has no desktop to show a modal dialog on: its dialog commands stay unanswered.
    if (FileDialogs* dialogs = backends.fileDialogs()) {
        m_dialogs = std::make_unique<DialogCommands>(*dialogs, &window, QDir::homePath());
        m_dialogs->registerWith(dispatcher);
    }
    m_programs = std::make_unique<ProgramCommands>(backends.launcher(), settings.appFolder);
    m_programs->registerWith(dispatcher);
    if (settings.packageManaged)
        m_programs->setPackageManaged(&backends.notifier());
    QObject::connect(m_programs.get(), &ProgramCommands::hostEvent, &window, &Window::onHostEvent);
    QObject::connect(m_programs.get(), &ProgramCommands::updaterStarted, &window, [&window] {
        setRemoveTempOnExit(true);
        // Queued: the update command returns and lets go of its request before the quit settles the page.
        QMetaObject::invokeMethod(&window, &Window::oncloseApp, Qt::QueuedConnection);
    });
    m_diagnostics = std::make_unique<DiagnosticsCommands>(backends.systemProbe(), backends.deviceLibrary());
    m_diagnostics->registerWith(dispatcher);
    if (settings.autostart) {
        m_autostart = std::make_unique<AutostartCommands>(*settings.autostart);
        m_autostart->registerWith(dispatcher);
    }

    {
        m_silence = std::make_unique<NullAudioOutput>(backends.clock());
        m_player = std::make_unique<MusicPlayer>(
            backends.audioDecoder(), backends.audioOutput(), *m_silence, backends.spectrum());
        m_player->start();
        m_audio = std::make_unique<AudioData>(*m_player);
        // When the music ends or is stopped, the keyboards get their own lighting back, and music frames still
        // on their way are dropped.
        m_profiles->setMusicPlaying([this] { return m_player->isPlaying(); });
        Keeper* keeper = m_keeper.get();
        engine::Log* log = settings.log;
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
        m_musicCommands = std::make_unique<MusicCommands>(*m_audio, settings.appFolder);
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
