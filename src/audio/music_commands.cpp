/*
 * MusicCommands connects the command dispatcher to AudioData. registerWith() routes "RGBMusicPlay"
 * and "GetMusicInfo" to its methods, which read the request's arguments and call AudioData. It
 * also passes on AudioData's host events as its own signal. An absolute Url plays only if it names
 * a file entered through allowChosenFile(); any other Url is resolved under the application
 * folder.
 */
#include "audio/music_commands.h"

#include "audio/audio_data.h"
#include "window/files/base_path.h"

#include <QDebug>
#include <QFileInfo>

MusicCommands::MusicCommands(AudioData& audio, QString appFolder, QObject* parent)
    : QObject(parent)
    , m_audio(audio)
    , m_appFolder(std::move(appFolder))
{
    // A signal-to-signal connection, so whoever listens to this object receives the player's
    // "OnRGBMusicData" events.
    connect(&audio, &AudioData::hostEvent, this, &MusicCommands::hostEvent);
}

void MusicCommands::RGBMusicPlay(const QJsonObject& request, ReplyFn reply)
{
    const QString event = commandArgument(request, QStringLiteral("Event"));
    if (event == QLatin1String("PlayMusic")) {
        const QString url = commandArgument(request, QStringLiteral("Url"));
        // A Url that may not be played changes nothing: the current track is kept and keeps its
        // state.
        if (const auto path = sourceOf(url)) {
            m_audio.SetSource(*path);
            m_audio.PlayMusic();
        } else {
            qDebug("music: %s is neither a file of the application folder nor one the user chose; nothing plays",
                qUtf8Printable(url));
        }
    } else if (event == QLatin1String("StopMusic")) {
        // The music page closing: the keyboards get their own lighting back.
        m_audio.stopMusic();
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

void MusicCommands::allowChosenFile(const QString& path)
{
    // canonicalFilePath() is empty for a file that does not exist, so such a path is never
    // remembered. Links are resolved, so the set holds real file locations.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        m_chosen.insert(canonical);
}

std::optional<QString> MusicCommands::sourceOf(const QString& url) const
{
    // With "/music/a.mp3" chosen, "/music/../music/a.mp3" canonicalizes to the same path and is
    // accepted. A file that no longer exists is refused.
    if (QFileInfo(url).isAbsolute()) {
        // The file as it is now: a chosen path since replaced by a link elsewhere is not taken.
        const QString canonical = QFileInfo(url).canonicalFilePath();
        if (!canonical.isEmpty() && m_chosen.contains(canonical))
            return canonical;
        return std::nullopt;
    }
    // A relative Url is taken only if files::resolveUnder() returns a path for it under the
    // application folder.
    return files::resolveUnder(m_appFolder, url);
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
