#pragma once

#include "platform/audio_output.h"

struct pa_simple;

// Plays through the PulseAudio server of the session (PipeWire's Pulse server on current desktops), with a
// short buffer so what is heard stays close to what was written.
class PulseAudioOutput : public AudioOutput {
public:
    PulseAudioOutput() = default;
    ~PulseAudioOutput() override;
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    bool open(int sampleRate) override;
    bool write(const float* stereo, int frames) override;
    void flush() override;
    void close() override;
    QString name() const override { return QStringLiteral("PulseAudio"); }

private:
    pa_simple* m_stream = nullptr;
};
