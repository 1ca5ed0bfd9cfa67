#include "audio/music_commands.h"

#include "audio/audio_data.h"
#include "window/files/base_path.h"

#include <QDebug>

MusicCommands::MusicCommands(AudioData& audio, QString appFolder, QObject* parent)
    : QObject(parent)
    , m_audio(audio)
    , m_appFolder(std::move(appFolder))
{
    connect(&audio, &AudioData::hostEvent, this, &MusicCommands::hostEvent);
}

void MusicCommands::RGBMusicPlay(const QJsonObject& request, ReplyFn reply)
{
    const QString event = commandArgument(request, QStringLiteral("Event"));
    if (event == QLatin1String("PlayMusic")) {
        const QString url = commandArgument(request, QStringLiteral("Url"));
        if (const auto path = files::resolveUnder(m_appFolder, url)) {
            m_audio.SetSource(*path);
            m_audio.PlayMusic();
        } else {
            qDebug("music: %s is not a file of the application folder; nothing plays", qUtf8Printable(url));
        }
    } else if (event == QLatin1String("PauseMusic")) {
        m_audio.pauseMusic();
    } else if (event == QLatin1String("ResumeMusic")) {
        m_audio.ResumeMusic();
    } else if (event == QLatin1String("PlayLoopMusic")) {
        m_audio.PlayLoopMusic();
    } else if (event == QLatin1String("SeekPosition")) {
        // Not a number reads 0; the player clamps the rest to the track, so a position past its end (even
        // one beyond int) goes to the end.
        bool ok = false;
        const qint64 ms = commandArgument(request, QStringLiteral("RefreshPosition")).toLongLong(&ok, 10);
        m_audio.seekPosition(ok ? ms : 0);
    } else if (event == QLatin1String("SetMute")) {
        m_audio.SetMute(commandArgument(request, QStringLiteral("L")), commandArgument(request, QStringLiteral("R")));
    } else if (event == QLatin1String("SetPlayerVolume")) {
        m_audio.SetPlayerVolume(
            commandArgument(request, QStringLiteral("L")), commandArgument(request, QStringLiteral("R")));
    }
    reply(true, QStringLiteral("RGBMusicPlay success"));
}

void MusicCommands::GetMusicInfo(const QJsonObject& request, ReplyFn reply)
{
    Q_UNUSED(request)
    reply(true, m_audio.GetMusicInfo());
}

void MusicCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("RGBMusicPlay"), this, &MusicCommands::RGBMusicPlay);
    dispatcher.route(QStringLiteral("GetMusicInfo"), this, &MusicCommands::GetMusicInfo);
}
