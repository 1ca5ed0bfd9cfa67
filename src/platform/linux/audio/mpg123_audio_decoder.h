/*
 * An MP3 decoder that owns one libmpg123 handle; copying is deleted because the destructor frees
 * that handle.
 */
#pragma once

#include "platform/audio_decoder.h"

struct mpg123_handle_struct;

// Decodes MPEG audio (MP3) with libmpg123, for libsndfile versions without it; tags through TagLib.
class Mpg123AudioDecoder : public AudioDecoder {
public:
    Mpg123AudioDecoder();
    ~Mpg123AudioDecoder() override;
    Mpg123AudioDecoder(const Mpg123AudioDecoder&) = delete;
    Mpg123AudioDecoder& operator=(const Mpg123AudioDecoder&) = delete;

    bool open(const QString& path, QString* error) override;
    AudioStreamInfo info() const override { return m_info; }
    qint64 read(float* out, qint64 maxFrames) override;
    bool seek(qint64 frame) override;
    TrackTags tags() const override { return m_tags; }
    void close() override;

private:
    // Null when mpg123_new failed; every open then fails with "no MPEG decoder".
    mpg123_handle_struct* m_handle = nullptr;
    // True from a successful mpg123_open until close or a failed open.
    bool m_open = false;
    AudioStreamInfo m_info;
    TrackTags m_tags;
};
