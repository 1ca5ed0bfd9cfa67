#pragma once

#include "platform/audio_output.h"

class Clock;

// Plays into nothing at real-time pace: write() returns once the clock has reached the time the written
// samples would have taken to play, so the spectrum feed keeps its pace on a machine without sound. A writer
// that paused (or fell behind by more than a quarter second) starts a new pace instead of catching up.
class NullAudioOutput : public AudioOutput {
public:
    explicit NullAudioOutput(Clock& clock);

    bool open(int sampleRate) override;
    bool write(const float* stereo, int frames) override;
    void flush() override;
    void close() override { m_rate = 0; }
    QString name() const override { return QStringLiteral("null output"); }

private:
    Clock& m_clock;
    int m_rate = 0;
    qint64 m_startUs = 0;
    qint64 m_frames = 0;
};
