#pragma once

#include "audio/audio_data.h"
#include "audio/music_commands.h"
#include "audio/music_player.h"
#include "audio/null_audio_output.h"
#include "devices/device_commands.h"
#include "devices/firmware_catalog_commands.h"
#include "keeper/keeper.h"
#include "keeper/keeper_commands.h"
#include "session/device_sessions.h"
#include "macros/commands/virtual_drive_commands.h"
#include "macros/game_mode.h"
#include "doctor/diagnostics_commands.h"
#include "install/autostart_commands.h"
#include "profiles/code_table.h"
#include "profiles/device_data_handler.h"
#include "profiles/profile_commands.h"
#include "window/files/dialog_commands.h"
#include "window/files/file_commands.h"
#include "window/files/program_commands.h"
#include "window/pointer/pointer_settings_commands.h"

#include <QThread>

#include <memory>

class ActiveWindow;
class AutostartEntry;
class PlatformBackends;
class Window;
namespace engine {
class Log;
}

// The device, profile, file, program and music command families with the workers they need, built
// by the composition root and plugged into the window's dispatcher. The platform pieces come from
// the backends the composition root chose; nothing here chooses one.
class CommandFamilies {
public:
    // What is not a platform piece.
    struct Settings {
        QString appFolder; // the application folder, ending in "/"
        QString tempFolder; // where the profile package is unpacked
        engine::Log* log = nullptr; // the application log (device write counters, game mode)
        const AutostartEntry* autostart = nullptr;
        bool packageManaged = false; // the client's files belong to the package manager: no self-update
        ActiveWindow* activeWindow = nullptr; // per-application profiles; null where nothing follows it
        QStringList firmwareFolders; // the firmware catalog's folders, the user's first
    };

    // Starts the backends' device notifiers and sleep monitor.
    CommandFamilies(Window& window, PlatformBackends& backends, const Settings& settings);
    // Stops the encoder thread before the encoder goes.
    ~CommandFamilies();

    CommandFamilies(const CommandFamilies&) = delete;
    CommandFamilies& operator=(const CommandFamilies&) = delete;

    DeviceCommands& devices() { return *m_devices; }
    const CodeTable& codeTable() const { return m_codeTable; }
    // Settings still to be recorded or re-applied.
    bool keeperBusy() const
    {
        return m_sessions->writer().hasPendingLighting() || m_keeper->isBusy() || m_keeperCommands->isSwitching();
    }
    GameMode& gameMode() { return *m_gameMode; }
    VirtualDriveCommands& gameModeCommands() { return *m_virtualDrive; }
    // A track is playing: the music page turns its spectrum into lighting.
    bool musicPlaying() const { return m_player->isPlaying(); }
    // The music player; null when the family has no audio pieces.
    AudioData* audio() { return m_audio.get(); }

private:
    std::unique_ptr<DeviceSessions> m_sessions;
    QThread m_encoderThread;
    std::unique_ptr<DeviceCommands> m_devices;
    std::unique_ptr<FirmwareCatalogCommands> m_firmwareCatalog;
    std::unique_ptr<device_data_handler> m_encoder;
    std::unique_ptr<ProfileCommands> m_profiles;
    CodeTable m_codeTable;
    std::unique_ptr<FileCommands> m_files;
    std::unique_ptr<DialogCommands> m_dialogs;
    std::unique_ptr<ProgramCommands> m_programs;
    std::unique_ptr<PointerSettingsCommands> m_pointer;
    std::unique_ptr<Keeper> m_keeper;
    std::unique_ptr<KeeperCommands> m_keeperCommands;
    std::unique_ptr<DiagnosticsCommands> m_diagnostics;
    std::unique_ptr<AutostartCommands> m_autostart;
    std::unique_ptr<NullAudioOutput> m_silence;
    std::unique_ptr<MusicPlayer> m_player;
    std::unique_ptr<AudioData> m_audio;
    std::unique_ptr<MusicCommands> m_musicCommands;
    std::unique_ptr<GameMode> m_gameMode;
    std::unique_ptr<VirtualDriveCommands> m_virtualDrive;
};
