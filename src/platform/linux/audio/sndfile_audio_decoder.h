#pragma once

#include "platform/audio_decoder.h"

typedef struct sf_private_tag SNDFILE;

// Decodes what libsndfile reads (WAV, FLAC, Ogg Vorbis, Opus, and MP3 where the installed version has it);
// tags through TagLib.
class SndfileAudioDecoder : public AudioDecoder {
public:
    SndfileAudioDecoder() = default;
    ~SndfileAudioDecoder() override;
    SndfileAudioDecoder(const SndfileAudioDecoder&) = delete;
    SndfileAudioDecoder& operator=(const SndfileAudioDecoder&) = delete;

    bool open(const QString& path, QString* error) override;
    AudioStreamInfo info() const override { return m_info; }
    qint64 read(float* out, qint64 maxFrames) override;
    bool seek(qint64 frame) override;
    TrackTags tags() const override { return m_tags; }
    void close() override;

private:
    SNDFILE* m_file = nullptr;
    AudioStreamInfo m_info;
    TrackTags m_tags;
};
