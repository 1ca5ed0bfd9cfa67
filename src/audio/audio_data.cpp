/*
 * AudioData turns the page's music commands into MusicPlayer calls and, while a track plays, polls
 * the player on a GUI-thread timer. Each tick copies the position and the latest spectrum into its
 * fields, emits the property signals, and sends an "OnRGBMusicData" event built from pcmData().
 * When the player has stopped on its own at the track's end, the tick runs onTrackEnded() instead.
 * m_isPlaying is this object's own view of playback, set through setPlaying(); a tick compares it
 * with the player's ended flag to tell a track running out from a stop or pause the page asked
 * for.
 */
#include "audio/audio_data.h"

#include "audio/music_player.h"
#include "audio/music_texts.h"
#include "browser/resource_loader.h"

#include <QDebug>

namespace {

// Milliseconds of track time; the player turns them into frames at the track's sample rate, so
// 5000 at 44100 Hz is 220500 frames.
constexpr qint64 kFadeMs = 5000;
constexpr qint64 kLoopEndMs = 5000;
constexpr int kLoopCycles = 100;

} // namespace

AudioData::AudioData(MusicPlayer& player, QObject* parent)
    : QObject(parent)
    , m_player(player)
{
    // The tick interval is also passed to music::lengthValue() in GetMusicInfo(). PreciseTimer
    // asks for millisecond accuracy instead of coarse timer slack.
    m_timer.setInterval(m_refreshInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AudioData::refreshDatas);
}

QString AudioData::musicPageUrl()
{
    return browser::pageUrlPrefix() + QStringLiteral("black/client.html");
}

void AudioData::SetSource(const QString& source)
{
    QString error;
    // A failed open only logs here, but the player's open() has already dropped the old stream, so
    // a following PlayMusic() plays nothing.
    if (!m_player.open(source, &error))
        qDebug("music: cannot play %s: %s", qUtf8Printable(source), qUtf8Printable(error));
}

void AudioData::setSourceHTTP(const QString& source)
{
    Q_UNUSED(source)
}

// "50" reads 50, and "abc" or an empty text reads 0; the player clamps the result to 0–100, so
// "150" becomes 100.
void AudioData::SetMute(const QString& left, const QString& right)
{
    m_player.setMasterVolume(left.toInt(nullptr, 10), right.toInt(nullptr, 10));
}

void AudioData::SetPlayerVolume(const QString& left, const QString& right)
{
    m_player.setPlayerVolume(left.toInt(nullptr, 10), right.toInt(nullptr, 10));
}

// From stopped, the player starts at the beginning; from paused, it goes on where it was.
void AudioData::PlayMusic()
{
    m_player.play();
    m_timer.start();
    setPlaying(true, true);
}

void AudioData::stopMusic()
{
    // Taken before setPlaying() overwrites the flag, so playbackStopped is emitted only when
    // something was actually playing.
    const bool wasPlaying = m_isPlaying;
    m_player.stop();
    m_timer.stop();
    setPlaying(false, true);
    if (wasPlaying)
        emit playbackStopped();
}

void AudioData::pauseMusic()
{
    m_player.pause();
    m_timer.stop();
    setPlaying(false, true);
}

void AudioData::ResumeMusic()
{
    // This must come before slideVolume() because setPlayerVolume() cancels any slide. Then, from
    // position 30000, the volume ramps from 20 to 80 between 30000 and 35000 ms, reads 50 at
    // 32500, and stays 80 after the slide.
    m_player.setPlayerVolume(0, 0);
    const qint64 now = m_player.positionMs();
    m_player.slideVolume(now, 20, 20, now + kFadeMs, 80, 80);
    m_player.resume();
    m_timer.start();
    setPlaying(true, false);
}

// The player starts this even when nothing was playing; the timer and m_isPlaying are left
// untouched.
void AudioData::PlayLoopMusic()
{
    m_player.loopPlay(0, kLoopEndMs, kLoopCycles, true);
}

void AudioData::seekPosition(qint64 ms)
{
    m_player.seek(ms);
}

// Also refreshes the cached volumes and m_lengthValue, which every later pcmData() carries.
QString AudioData::GetMusicInfo()
{
    const TrackTags tags = m_player.tags();
    const qint64 length = m_player.lengthMs();
    const auto volume = m_player.playerVolume();
    m_leftVolume = volume.first;
    m_rightVolume = volume.second;
    m_lengthValue = music::lengthValue(length, m_refreshInterval);
    music::Playback playback;
    switch (m_player.state()) {
    case MusicPlayer::State::Playing:
        playback.state = QStringLiteral("playing");
        break;
    case MusicPlayer::State::Paused:
        playback.state = QStringLiteral("paused");
        break;
    case MusicPlayer::State::Stopped:
        // A track that ran out reports "ended" rather than "stopped"; any seek, stop or open
        // clears that flag in the player.
        playback.state = m_player.hasEnded() ? QStringLiteral("ended") : QStringLiteral("stopped");
        break;
    }
    playback.positionMs = m_player.positionMs();
    return music::trackInfoJson(tags, m_leftVolume, m_rightVolume, length, playback);
}

QString AudioData::pcmData() const
{
    music::Levels levels;
    levels.left = m_leftAmplitude;
    levels.right = m_rightAmplitude;
    levels.count = kChannelValues;
    levels.curTime = m_positionText;
    levels.positionMs = m_positionMs;
    levels.lengthValue = m_lengthValue;
    levels.tickCount = m_tickCount;
    return music::levelJson(levels);
}

void AudioData::refreshDatas()
{
    // Counts every tick, including those where nothing is playing.
    ++m_tickCount;
    // The page still believing it plays while the player has ended means the track ran out.
    // stopMusic() and pauseMusic() clear m_isPlaying and stop the timer themselves.
    if (!m_player.isPlaying()) {
        if (m_isPlaying && m_player.hasEnded())
            onTrackEnded();
        return;
    }
    const qint64 position = m_player.positionMs();
    m_positionText = music::minutesSeconds(position);
    m_positionMs = int(position);
    emit positionChanged();
    // Bins the spectrum does not reach keep their earlier values.
    int left[kChannelValues];
    int right[kChannelValues];
    // Only the first m_harmonicCount entries are filled, and only those are copied.
    m_harmonicCount = m_player.latestSpectrum(left, right);
    std::copy(left, left + m_harmonicCount, m_leftAmplitude);
    std::copy(right, right + m_harmonicCount, m_rightAmplitude);
    emit amplitudeChanged();
    emit pcmDataChanged();
    emit hostEvent(QStringLiteral("OnRGBMusicData"),
        { QString(QStringLiteral("VisualizeMusice(") + pcmData() + QLatin1Char(')')), musicPageUrl() });
}

void AudioData::onTrackEnded()
{
    // Nothing more to send until the page plays again; the page reads the end from the position and state.
    m_timer.stop();
    // The page then sees the full length, not the position the player rewound to.
    const qint64 length = m_player.lengthMs();
    m_positionMs = int(length);
    m_positionText = music::minutesSeconds(length);
    emit positionChanged();
    setPlaying(false, true);
    // The time between the player thread marking the end and this tick noticing it.
    const auto late = std::chrono::steady_clock::now() - m_player.endedAt();
    emit playbackEnded(std::chrono::duration_cast<std::chrono::milliseconds>(late).count());
}

// With notify false, no isPlayingChanged is emitted.
void AudioData::setPlaying(bool playing, bool notify)
{
    m_isPlaying = playing;
    if (notify)
        emit isPlayingChanged();
}
