/*
 * Counts every frame written and keeps the samples only when asked; open fails while the output is
 * marked unavailable.
 */
#include "platform/fake/fake_audio_output.h"

bool FakeAudioOutput::open(int sampleRate)
{
    if (!m_available)
        return false;
    m_rate = sampleRate;
    return true;
}

bool FakeAudioOutput::write(const float* stereo, int frames)
{
    // A write before open or after close fails, because a positive m_rate is the open flag.
    if (m_rate <= 0)
        return false;
    if (m_keep) {
        m_samples.reserve(m_samples.size() + 2 * frames);
        for (int i = 0; i < 2 * frames; ++i)
            m_samples.append(stereo[i]);
    }
    m_framesWritten += frames;
    return true;
}
