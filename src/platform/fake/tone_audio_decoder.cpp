/*
 * Serves synthetic stereo tracks by path: open fixes the stream info, read generates samples from
 * the current frame and advances it, and seek moves it.
 */
#include "platform/fake/tone_audio_decoder.h"

#include <algorithm>
#include <cmath>

bool ToneAudioDecoder::open(const QString& path, QString* error)
{
    close();
    // Every attempt is counted, found or not, and a failed open leaves the decoder closed.
    ++m_openCount;
    const auto it = m_tracks.constFind(path);
    if (it == m_tracks.constEnd()) {
        if (error)
            *error = QStringLiteral("no such file");
        return false;
    }
    m_track = *it;
    m_info.sampleRate = m_track.sampleRate;
    m_info.channels = 2;
    // For example, 10000 ms at 44100 Hz gives 441000 frames.
    m_info.frames = m_track.lengthMs * m_track.sampleRate / 1000;
    m_open = true;
    return true;
}

qint64 ToneAudioDecoder::read(float* out, qint64 maxFrames)
{
    if (!m_open)
        return -1;
    // Clamped to the frames that are left, so at the end of the track read returns 0.
    const qint64 frames = std::min(maxFrames, m_info.frames - m_frame);
    const double rate = m_track.sampleRate;
    const auto noise = [this] {
        if (m_track.noise == 0)
            return 0.0;
        // A linear congruential step; bits 8 to 23 map to about -1 .. +1 and are scaled by the
        // noise amplitude. The state carries over between opens.
        m_noiseState = m_noiseState * 1103515245u + 12345u;
        return m_track.noise * (double(m_noiseState >> 8 & 0xffff) / 32768.0 - 1.0);
    };
    for (qint64 i = 0; i < frames; ++i) {
        const double t = double(m_frame + i) / rate;
        out[2 * i] = float(m_track.amplitude * std::sin(2 * M_PI * m_track.leftHz * t) + noise());
        out[2 * i + 1] = float(m_track.amplitude * std::sin(2 * M_PI * m_track.rightHz * t) + noise());
    }
    m_frame += frames;
    return frames;
}

bool ToneAudioDecoder::seek(qint64 frame)
{
    if (!m_open || frame < 0 || frame > m_info.frames)
        return false;
    m_frame = frame;
    return true;
}

void ToneAudioDecoder::close()
{
    m_open = false;
    m_info = {};
    m_frame = 0;
}
