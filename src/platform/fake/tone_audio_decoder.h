#pragma once

#include "platform/audio_decoder.h"

#include <QHash>

// Synthetic tracks instead of files: a sine per channel, of any length, so the player runs without decoding.
// open() knows only the paths given to addTrack().
class ToneAudioDecoder : public AudioDecoder {
public:
    struct Track {
        int sampleRate = 44100;
        double leftHz = 440;
        double rightHz = 1000;
        double amplitude = 0.5;
        // White noise of this amplitude added to both channels: a spectrum with something in every bin, as music has.
        double noise = 0;
        qint64 lengthMs = 10000;
        TrackTags tags;
    };

    void addTrack(const QString& path, const Track& track) { m_tracks.insert(path, track); }
    int openCount() const { return m_openCount; }

    bool open(const QString& path, QString* error) override;
    AudioStreamInfo info() const override { return m_info; }
    qint64 read(float* out, qint64 maxFrames) override;
    bool seek(qint64 frame) override;
    TrackTags tags() const override { return m_open ? m_track.tags : TrackTags(); }
    void close() override;

private:
    QHash<QString, Track> m_tracks;
    Track m_track;
    AudioStreamInfo m_info;
    bool m_open = false;
    qint64 m_frame = 0;
    int m_openCount = 0;
    quint32 m_noiseState = 1;
};
