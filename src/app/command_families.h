#pragma once

#include "audio/audio_data.h"
#include "audio/fallback_audio_decoder.h"
#include "audio/music_commands.h"
#include "audio/music_player.h"
#include "audio/null_audio_output.h"
#include "devices/device_commands.h"
#include "devices/device_functions.h"
#include "platform/linux/lab_file_device_notifier.h"
#include "platform/linux/audio/fftw_spectrum.h"
#include "platform/linux/audio/mpg123_audio_decoder.h"
#include "platform/linux/audio/pulse_audio_output.h"
#include "platform/linux/audio/sndfile_audio_decoder.h"
#include "platform/linux/log_notifier.h"
#include "platform/linux/steady_clock.h"
#include "platform/linux/udev_device_notifier.h"
#include "profiles/code_table.h"
#include "profiles/device_data_handler.h"
#include "profiles/profile_commands.h"
#include "window/files/dialog_commands.h"
#include "window/files/file_commands.h"
#include "window/files/program_commands.h"

#include <QThread>

#include <memory>

class FileDialogs;
class MouseHook;
class ProcessLauncher;
class Window;

// The device, profile, file, program and music command families with the workers they need, built
// by the composition root and plugged into the window's dispatcher.
class CommandFamilies {
public:
    struct Options {
        QString deviceLibrary; // --device-library, empty for the default choice
        QString lab; // --lab, empty for the default choice
        QString executableDir;
        QString appFolder; // the application folder, ending in "/"
        QString tempFolder; // where the profile package is unpacked
        FileDialogs* dialogs = nullptr;
        ProcessLauncher* launcher = nullptr;
        MouseHook* mouseHook = nullptr;
    };

    CommandFamilies(Window& window, const Options& options);
    // Stops the encoder thread before the encoder goes.
    ~CommandFamilies();

    CommandFamilies(const CommandFamilies&) = delete;
    CommandFamilies& operator=(const CommandFamilies&) = delete;

    DeviceCommands& devices() { return *m_devices; }
    const CodeTable& codeTable() const { return m_codeTable; }

private:
    // The music player's backends: libsndfile, then libmpg123 for MP3; PulseAudio, else nowhere in real time.
    struct MusicPieces {
        SndfileAudioDecoder sndfile;
        Mpg123AudioDecoder mpg123;
        FallbackAudioDecoder decoder { { &sndfile, &mpg123 } };
        PulseAudioOutput pulse;
        SteadyClock clock;
        NullAudioOutput silence { clock };
        FftwSpectrum spectrum;
        MusicPlayer player { decoder, pulse, silence, spectrum };
    };

    QThread m_encoderThread;
    std::unique_ptr<DeviceCommands> m_devices;
    std::unique_ptr<DeviceFunctions> m_encoderOperations;
    std::unique_ptr<device_data_handler> m_encoder;
    LogNotifier m_notifier;
    std::unique_ptr<ProfileCommands> m_profiles;
    std::unique_ptr<UdevDeviceNotifier> m_udev;
    std::unique_ptr<LabFileDeviceNotifier> m_labWatcher;
    CodeTable m_codeTable;
    std::unique_ptr<FileCommands> m_files;
    std::unique_ptr<DialogCommands> m_dialogs;
    std::unique_ptr<ProgramCommands> m_programs;
    std::unique_ptr<MusicPieces> m_music;
    std::unique_ptr<AudioData> m_audio;
    std::unique_ptr<MusicCommands> m_musicCommands;
};
