#pragma once

#include "platform/spectrum.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

class MusicPlayer;

// The music page's player: the page's commands call the invokables; while playing, a 60 ms timer on the GUI
// thread reads the player's latest spectrum and sends it to the music page as "OnRGBMusicData". The timer
// never decodes or transforms: the player does that on its own thread.
class AudioData : public QObject {
    Q_OBJECT
    Q_PROPERTY(int amplitude READ amplitude NOTIFY amplitudeChanged)
    Q_PROPERTY(int position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QString pcmData READ pcmData NOTIFY pcmDataChanged)
public:
    static constexpr int kRefreshInterval = 60;
    static constexpr int kChannelValues = Spectrum::kMaxBins;

    explicit AudioData(MusicPlayer& player, QObject* parent = nullptr);

    // The page the spectrum goes to.
    static QString musicPageUrl();

    // Opens source; a file that cannot be played is logged and leaves no stream to play.
    Q_INVOKABLE void SetSource(const QString& source);
    Q_INVOKABLE void setSourceHTTP(const QString& source);
    // The master volume (0–100 per channel; texts read as base-10 numbers, anything else as 0).
    Q_INVOKABLE void SetMute(const QString& left, const QString& right);
    // The player volume, a stage before the master volume.
    Q_INVOKABLE void SetPlayerVolume(const QString& left, const QString& right);
    Q_INVOKABLE void PlayMusic();
    Q_INVOKABLE void stopMusic();
    Q_INVOKABLE void pauseMusic();
    // Playing again after a pause, fading in from 20 to 80 over five seconds of the track.
    Q_INVOKABLE void ResumeMusic();
    // Plays the first five seconds 100 times, then the rest of the track.
    Q_INVOKABLE void PlayLoopMusic();
    // Moves to ms, clamped to the track.
    Q_INVOKABLE void seekPosition(qint64 ms);
    // The track-information JSON with where playback stands ("State", "Position", "CurTime"); lengthValue is
    // computed here.
    Q_INVOKABLE QString GetMusicInfo();

    int amplitude() const { return m_rightAmplitude[171]; }
    int position() const { return m_positionMs; }
    bool isPlaying() const { return m_isPlaying; }
    QString pcmData() const;
    QString positionText() const { return m_positionText; }
    int lengthValue() const { return m_lengthValue; }
    int tickCount() const { return m_tickCount; }
    bool isRefreshing() const { return m_timer.isActive(); }

public slots:
    void refreshDatas();

signals:
    void amplitudeChanged();
    void positionChanged();
    void isPlayingChanged();
    void pcmDataChanged();
    // "OnRGBMusicData" with ("VisualizeMusice(" + level JSON + ")", musicPageUrl()).
    void hostEvent(const QString& name, const QVariantList& args);
    // The track played to its end: the refreshes and their events have stopped, the position reads the length.
    // lateMs: how long after the end the refresh noticed it.
    void playbackEnded(qint64 lateMs);
    // stopMusic() stopped a track that was playing.
    void playbackStopped();

private:
    void onTrackEnded();
    void setPlaying(bool playing, bool notify);

    MusicPlayer& m_player;
    QTimer m_timer;
    int m_leftVolume = 0;
    int m_rightVolume = 0;
    int m_harmonicCount = 0;
    int m_leftAmplitude[kChannelValues] = {};
    int m_rightAmplitude[kChannelValues] = {};
    int m_positionMs = 0;
    int m_tickCount = 0;
    QString m_positionText = QStringLiteral("00:00");
    int m_lengthValue = 0;
    const int m_refreshInterval = kRefreshInterval;
    bool m_isPlaying = false;
};
