#pragma once

#include "platform/audio_output.h"

#include <QVector>

// Takes samples at once and keeps them: what a listener would have heard, for tests. setAvailable(false)
// makes open() fail as with no sound server.
class FakeAudioOutput : public AudioOutput {
public:
    void setAvailable(bool available) { m_available = available; }
    // Whether samples() keeps what is written (long runs only count frames).
    void setKeepSamples(bool keep) { m_keep = keep; }

    // Every stereo frame written since the last clearSamples(), interleaved.
    const QVector<float>& samples() const { return m_samples; }
    void clearSamples() { m_samples.clear(); }
    qint64 framesWritten() const { return m_framesWritten; }
    int flushCount() const { return m_flushes; }
    int sampleRate() const { return m_rate; }
    bool isOpen() const { return m_rate > 0; }

    bool open(int sampleRate) override;
    bool write(const float* stereo, int frames) override;
    void flush() override { ++m_flushes; }
    void close() override { m_rate = 0; }
    QString name() const override { return QStringLiteral("fake output"); }

private:
    bool m_available = true;
    bool m_keep = true;
    QVector<float> m_samples;
    qint64 m_framesWritten = 0;
    int m_flushes = 0;
    int m_rate = 0;
};
