/*
 * Paces writes against the injected Clock: m_startUs and m_frames mark where the written audio
 * ends in time at m_rate, and write sleeps until then.
 */
#include "audio/null_audio_output.h"

#include "platform/clock.h"

namespace {

constexpr qint64 kMaxLagUs = 250000;

} // namespace

NullAudioOutput::NullAudioOutput(Clock& clock)
    : m_clock(clock)
{
}

bool NullAudioOutput::open(int sampleRate)
{
    if (sampleRate <= 0)
        return false;
    m_rate = sampleRate;
    flush();
    return true;
}

bool NullAudioOutput::write(const float* stereo, int frames)
{
    Q_UNUSED(stereo)
    if (m_rate <= 0)
        return false;
    // Example at 48 000 Hz: after 48 000 frames the audio ends at start + 1 s; when now is more
    // than 250 ms past that, flush restarts the pace from now.
    if (m_clock.nowUs() - (m_startUs + m_frames * 1000000 / m_rate) > kMaxLagUs)
        flush();
    m_frames += frames;
    m_clock.sleepUntilUs(m_startUs + m_frames * 1000000 / m_rate);
    return true;
}

void NullAudioOutput::flush()
{
    m_startUs = m_clock.nowUs();
    m_frames = 0;
}
