/*
 * Plays interleaved stereo floats through one blocking simple-API stream: open replaces any
 * earlier stream, write waits until the server takes the data, flush drops what is queued, and
 * close frees the stream.
 */
#include "platform/linux/audio/pulse_audio_output.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cstdint>

PulseAudioOutput::~PulseAudioOutput()
{
    close();
}

bool PulseAudioOutput::open(int sampleRate)
{
    close();
    pa_sample_spec format {};
    format.format = PA_SAMPLE_FLOAT32NE;
    format.rate = uint32_t(sampleRate);
    format.channels = 2;
    // About 100 ms queued: enough against underruns, little enough that the lighting follows the sound.
    pa_buffer_attr attributes {};
    attributes.maxlength = UINT32_MAX;
    // One tenth of a second in bytes, for example 44100 Hz × 2 channels × 4 bytes / 10 = 35280.
    attributes.tlength = uint32_t(pa_bytes_per_second(&format) / 10);
    // UINT32_MAX lets the server choose these buffer fields.
    attributes.prebuf = UINT32_MAX;
    attributes.minreq = UINT32_MAX;
    attributes.fragsize = UINT32_MAX;
    int error = 0;
    m_stream = pa_simple_new(nullptr, "tessavine", PA_STREAM_PLAYBACK, nullptr, "music lighting", &format, nullptr,
        &attributes, &error);
    return m_stream != nullptr;
}

bool PulseAudioOutput::write(const float* stereo, int frames)
{
    int error = 0;
    // Without a stream, write fails; the byte count is frames × 2 channels × 4 bytes.
    return m_stream && pa_simple_write(m_stream, stereo, size_t(frames) * 2 * sizeof(float), &error) == 0;
}

void PulseAudioOutput::flush()
{
    int error = 0;
    if (m_stream)
        pa_simple_flush(m_stream, &error);
}

void PulseAudioOutput::close()
{
    // Freed without draining: whoever closes has stopped wanting the rest heard.
    if (m_stream)
        pa_simple_free(m_stream);
    m_stream = nullptr;
}
