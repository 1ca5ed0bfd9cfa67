#pragma once

#include "platform/audio_decoder.h"

#include <QVector>

// Several decoders as one: open() tries each in turn and the first that opens the file serves it.
class FallbackAudioDecoder : public AudioDecoder {
public:
    explicit FallbackAudioDecoder(QVector<AudioDecoder*> decoders);

    // Fails with the reasons of every decoder, joined by "; ".
    bool open(const QString& path, QString* error) override;
    AudioStreamInfo info() const override;
    qint64 read(float* out, qint64 maxFrames) override;
    bool seek(qint64 frame) override;
    TrackTags tags() const override;
    void close() override;

private:
    QVector<AudioDecoder*> m_decoders;
    AudioDecoder* m_current = nullptr;
};
