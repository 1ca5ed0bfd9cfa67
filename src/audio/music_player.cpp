/*
 * MusicPlayer decodes and plays on its own thread, started by start(). run() sleeps on m_wake
 * until the state is Playing with an open stream, then calls step(). step() decodes a chunk under
 * m_lock with the player volume and any slide applied, applies the master volume, writes to the
 * output (switching to the fallback output when needed) and feeds the spectrum. The control calls
 * take m_lock and change the state the thread reads; play(), resume() and loopPlay() wake it.
 * Seeks and pauses set m_flushPending, so the next step flushes the output first. Spectrum results
 * and the output name are published under the separate m_spectrumLock.
 */
#include "audio/music_player.h"

#include "platform/audio_output.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace {

// For example, 150 becomes 100 and -5 becomes 0; the players divide these values by 100 to get
// gains.
int clampVolume(int volume)
{
    return std::clamp(volume, 0, 100);
}

} // namespace

MusicPlayer::MusicPlayer(AudioDecoder& decoder, AudioOutput& output, AudioOutput& fallback, Spectrum& spectrum)
    : m_decoder(decoder)
    , m_preferredOutput(output)
    , m_fallbackOutput(fallback)
    , m_spectrum(spectrum)
{
    // At least one sample per history, even if the spectrum reports a window of zero or less.
    const size_t window = size_t(std::max(1, spectrum.windowLength()));
    m_history[0].assign(window, 0.f);
    m_history[1].assign(window, 0.f);
    // A full chunk at kMaxChannels then fits without reallocating in decodeLocked().
    m_decoded.reserve(size_t(kChunkFrames) * AudioDecoder::kMaxChannels);
}

MusicPlayer::~MusicPlayer()
{
    {
        // Without the wake, run() could wait forever for a Playing state that never comes.
        QMutexLocker locker(&m_lock);
        m_quit = true;
        m_wake.wakeAll();
    }
    // Joined before closing the output because step() writes to m_output.
    if (m_thread.joinable())
        m_thread.join();
    if (m_output)
        m_output->close();
}

// A second call while the thread runs does nothing.
void MusicPlayer::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void MusicPlayer::run()
{
    while (true) {
        {
            QMutexLocker locker(&m_lock);
            // Quit is checked first, so destruction ends the thread even when a track is paused or
            // stopped. After a step() that returns false, for example at the end of a track, the
            // Stopped state puts the thread back to sleep here.
            while (!m_quit && !(m_state == State::Playing && m_hasStream))
                m_wake.wait(&m_lock);
            if (m_quit)
                return;
        }
        step();
    }
}

// Decoding and the snapshot of rate, flush and master gain happen under m_lock. The output write
// and the spectrum work run without it, so control calls never wait on the output.
bool MusicPlayer::step()
{
    float heard[kChunkFrames * 2];
    float played[kChunkFrames * 2];
    int frames = 0;
    int rate = 0;
    bool flush = false;
    float master[2] = {};
    {
        QMutexLocker locker(&m_lock);
        if (m_state != State::Playing || !m_hasStream)
            return false;
        frames = decodeLocked(played);
        if (frames <= 0)
            return false;
        rate = m_info.sampleRate;
        flush = m_flushPending;
        m_flushPending = false;
        master[0] = float(m_masterVolume[0]) / 100.f;
        master[1] = float(m_masterVolume[1]) / 100.f;
    }
    // The master volume is the last stage: the spectrum (and so the lighting) follows the player volume and
    // its fades, but a muted output still lights.
    for (int i = 0; i < frames; ++i) {
        heard[2 * i] = played[2 * i] * master[0];
        heard[2 * i + 1] = played[2 * i + 1] * master[1];
    }
    // With no output at all the chunk is dropped, but the spectrum is still updated.
    if (prepareOutput(rate)) {
        if (flush)
            m_output->flush();
        // The switch happens only once: a failing fallback is not replaced again. Because
        // m_outputRate stays the same, prepareOutput() keeps the fallback until the sample rate
        // changes.
        if (!m_output->write(heard, frames) && m_output != &m_fallbackOutput) {
            qInfo("music: %s stopped taking samples; playing into the null output", qPrintable(m_output->name()));
            m_output->close();
            m_output = &m_fallbackOutput;
            m_output->open(rate);
            m_output->write(heard, frames);
        }
    }
    updateSpectrum(played, frames);
    return true;
}

// Fills stereo with at most kChunkFrames interleaved frames. Mono is copied to both sides, and
// channels past the second are ignored.
int MusicPlayer::decodeLocked(float* stereo)
{
    while (true) {
        qint64 wanted = kChunkFrames;
        if (m_looping) {
            // At m_frame 220000 with the loop ending at 220500, only 500 frames are read this
            // time.
            wanted = std::min(wanted, m_loopEnd - m_frame);
            if (wanted <= 0) {
                // With 100 cycles the count falls 99…1 with a seek each time, so the section plays
                // 100 times.
                if (--m_loopCycles > 0) {
                    seekLocked(m_loopStart);
                    continue;
                }
                m_looping = false;
                if (!m_loopContinue) {
                    m_state = State::Stopped;
                    seekLocked(0);
                    markEndedLocked();
                    return 0;
                }
                // Continuing reads on from the loop's end to the track's end.
                wanted = kChunkFrames;
            }
        }
        const int channels = m_info.channels;
        m_decoded.resize(size_t(wanted) * size_t(channels));
        const qint64 got = m_decoder.read(m_decoded.data(), wanted);
        if (got <= 0) {
            // The end of the track (or a stream that broke off): stopped by itself, back at the start.
            if (got < 0)
                qDebug("music: decoding failed at frame %lld", m_frame);
            m_state = State::Stopped;
            m_looping = false;
            seekLocked(0);
            markEndedLocked();
            return 0;
        }
        for (qint64 i = 0; i < got; ++i) {
            const float left = m_decoded[size_t(i * channels)];
            const float right = channels > 1 ? m_decoded[size_t(i * channels + 1)] : left;
            stereo[2 * i] = left * gainLocked(0, m_frame + i);
            stereo[2 * i + 1] = right * gainLocked(1, m_frame + i);
        }
        m_frame += got;
        // When a slide ends, its target becomes the player volume, so later chunks keep it.
        if (m_slide.active && m_frame >= m_slide.endFrame) {
            m_playerVolume[0] = m_slide.to[0];
            m_playerVolume[1] = m_slide.to[1];
            m_slide.active = false;
        }
        return int(got);
    }
}

// Linear between the slide's frames. From 20 to 80 over frames 0–220500, frame 110250 gives 50, a
// gain of 0.5.
float MusicPlayer::gainLocked(int channel, qint64 frame)
{
    float volume = float(m_playerVolume[channel]);
    if (m_slide.active) {
        if (frame <= m_slide.startFrame)
            volume = float(m_slide.from[channel]);
        else if (frame >= m_slide.endFrame)
            volume = float(m_slide.to[channel]);
        else
            volume = float(m_slide.from[channel])
                + float(m_slide.to[channel] - m_slide.from[channel]) * float(frame - m_slide.startFrame)
                    / float(m_slide.endFrame - m_slide.startFrame);
    }
    return volume / 100.f;
}

bool MusicPlayer::prepareOutput(int sampleRate)
{
    // The open output is reused while the rate stays the same; a new rate closes it and tries the
    // preferred output again.
    if (m_output && m_outputRate == sampleRate)
        return true;
    if (m_output)
        m_output->close();
    m_output = &m_preferredOutput;
    if (!m_output->open(sampleRate)) {
        // Static, so the missing sound server is logged once per process, not once per reopen.
        static std::atomic<bool> logged { false };
        if (!logged.exchange(true))
            qInfo("music: no sound server reachable (%s); playing into the null output at real-time pace",
                qPrintable(m_preferredOutput.name()));
        m_output = &m_fallbackOutput;
        // If both outputs fail, m_output stays null and the next step() tries again.
        if (!m_output->open(sampleRate)) {
            m_output = nullptr;
            return false;
        }
    }
    m_outputRate = sampleRate;
    // outputName() reads this from other threads.
    QMutexLocker locker(&m_spectrumLock);
    m_outputName = m_output->name();
    return true;
}

void MusicPlayer::updateSpectrum(const float* stereo, int frames)
{
    const int window = int(m_history[0].size());
    for (int channel = 0; channel < 2; ++channel) {
        float* history = m_history[channel].data();
        // With a window of 1024 and 256 new frames, the oldest 256 samples shift out and the new
        // ones are appended. With more frames than the window, only the last 1024 are kept.
        const int fresh = std::min(frames, window);
        std::memmove(history, history + fresh, size_t(window - fresh) * sizeof(float));
        for (int i = 0; i < fresh; ++i)
            history[window - fresh + i] = stereo[2 * (frames - fresh + i) + channel];
        m_spectrum.compute(history, m_work[channel].data());
    }
    const int bins = std::min(m_spectrum.binCount(), Spectrum::kMaxBins);
    // Results are computed in m_work and copied out under the lock, so latestSpectrum() never sees
    // a half-written result.
    QMutexLocker locker(&m_spectrumLock);
    m_latest[0] = m_work[0];
    m_latest[1] = m_work[1];
    m_latestBins = bins;
}

// Truncates: 5000 ms at 44100 Hz is 220500 frames. A sample rate of 0 gives 0.
qint64 MusicPlayer::framesOf(qint64 ms) const
{
    return ms * m_info.sampleRate / 1000;
}

// The caller holds m_lock; endedAt() lets AudioData measure how late the end was noticed.
void MusicPlayer::markEndedLocked()
{
    m_ended = true;
    m_endedAt = std::chrono::steady_clock::now();
}

bool MusicPlayer::hasEnded() const
{
    QMutexLocker locker(&m_lock);
    return m_ended;
}

std::chrono::steady_clock::time_point MusicPlayer::endedAt() const
{
    QMutexLocker locker(&m_lock);
    return m_endedAt;
}

void MusicPlayer::seekLocked(qint64 frame)
{
    // Any move starts the stream again from somewhere: it has not ended any more.
    m_ended = false;
    // A frame past the end goes to the last frame.
    frame = std::clamp(frame, qint64(0), m_info.frames);
    // m_frame changes only when the decoder could seek, but the flush is requested either way.
    if (m_decoder.seek(frame))
        m_frame = frame;
    m_flushPending = true;
}

bool MusicPlayer::open(const QString& path, QString* error)
{
    QMutexLocker locker(&m_lock);
    m_state = State::Stopped;
    m_looping = false;
    m_ended = false;
    m_slide.active = false;
    m_frame = 0;
    m_flushPending = true;
    m_hasStream = m_decoder.open(path, error);
    // A failed open leaves no stream, so play(), stop(), loopPlay(), seek() and slideVolume() then
    // do nothing.
    m_info = m_hasStream ? m_decoder.info() : AudioStreamInfo();
    m_tags = m_hasStream ? m_decoder.tags() : TrackTags();
    return m_hasStream;
}

void MusicPlayer::play()
{
    QMutexLocker locker(&m_lock);
    if (!m_hasStream || m_state == State::Playing)
        return;
    // Only a stopped track rewinds (and loses its ended flag); a paused one goes on from where it
    // was.
    if (m_state == State::Stopped)
        seekLocked(0);
    m_state = State::Playing;
    m_wake.wakeAll();
}

void MusicPlayer::stop()
{
    QMutexLocker locker(&m_lock);
    if (!m_hasStream)
        return;
    m_state = State::Stopped;
    m_looping = false;
    seekLocked(0);
}

void MusicPlayer::pause()
{
    QMutexLocker locker(&m_lock);
    if (m_state != State::Playing)
        return;
    m_state = State::Paused;
    // The flush drops the audio already buffered, so the sound stops at once.
    m_flushPending = true;
}

void MusicPlayer::resume()
{
    QMutexLocker locker(&m_lock);
    if (m_state != State::Paused)
        return;
    m_state = State::Playing;
    m_wake.wakeAll();
}

void MusicPlayer::loopPlay(qint64 startMs, qint64 endMs, int cycles, bool continueAfter)
{
    QMutexLocker locker(&m_lock);
    if (!m_hasStream)
        return;
    m_loopStart = std::clamp(framesOf(startMs), qint64(0), m_info.frames);
    m_loopEnd = std::clamp(framesOf(endMs), qint64(0), m_info.frames);
    // With no cycles, or an end not after the start, it plays normally from the start position.
    m_looping = cycles > 0 && m_loopEnd > m_loopStart;
    m_loopCycles = cycles;
    m_loopContinue = continueAfter;
    seekLocked(m_loopStart);
    m_state = State::Playing;
    m_wake.wakeAll();
}

void MusicPlayer::seek(qint64 ms)
{
    QMutexLocker locker(&m_lock);
    // Negative positions read as 0; positions past the end are clamped in seekLocked().
    if (m_hasStream)
        seekLocked(framesOf(std::max(ms, qint64(0))));
}

void MusicPlayer::setMasterVolume(int left, int right)
{
    QMutexLocker locker(&m_lock);
    m_masterVolume[0] = clampVolume(left);
    m_masterVolume[1] = clampVolume(right);
}

void MusicPlayer::setPlayerVolume(int left, int right)
{
    QMutexLocker locker(&m_lock);
    m_playerVolume[0] = clampVolume(left);
    m_playerVolume[1] = clampVolume(right);
    // This cancels any running slide, which is why a slide must be set after it.
    m_slide.active = false;
}

void MusicPlayer::slideVolume(qint64 startMs, int fromLeft, int fromRight, qint64 endMs, int toLeft, int toRight)
{
    QMutexLocker locker(&m_lock);
    if (!m_hasStream)
        return;
    m_slide.startFrame = framesOf(startMs);
    // The end is at least one frame after the start, so the division in gainLocked() never divides
    // by zero.
    m_slide.endFrame = std::max(framesOf(endMs), m_slide.startFrame + 1);
    m_slide.from[0] = clampVolume(fromLeft);
    m_slide.from[1] = clampVolume(fromRight);
    m_slide.to[0] = clampVolume(toLeft);
    m_slide.to[1] = clampVolume(toRight);
    m_slide.active = true;
}

MusicPlayer::State MusicPlayer::state() const
{
    QMutexLocker locker(&m_lock);
    return m_state;
}

qint64 MusicPlayer::positionMs() const
{
    QMutexLocker locker(&m_lock);
    // After the end, the full length is reported: 10584000 frames at 44100 Hz give 240000 ms.
    if (m_ended)
        return m_info.sampleRate > 0 ? m_info.frames * 1000 / m_info.sampleRate : 0;
    return m_info.sampleRate > 0 ? m_frame * 1000 / m_info.sampleRate : 0;
}

qint64 MusicPlayer::lengthMs() const
{
    QMutexLocker locker(&m_lock);
    return m_info.sampleRate > 0 ? m_info.frames * 1000 / m_info.sampleRate : 0;
}

TrackTags MusicPlayer::tags() const
{
    QMutexLocker locker(&m_lock);
    return m_tags;
}

std::pair<int, int> MusicPlayer::playerVolume() const
{
    QMutexLocker locker(&m_lock);
    return { m_playerVolume[0], m_playerVolume[1] };
}

// Both buffers must hold Spectrum::kMaxBins values. Only the published bins are copied, and their
// count is returned.
int MusicPlayer::latestSpectrum(int* left, int* right) const
{
    QMutexLocker locker(&m_spectrumLock);
    std::copy(m_latest[0].begin(), m_latest[0].begin() + m_latestBins, left);
    std::copy(m_latest[1].begin(), m_latest[1].begin() + m_latestBins, right);
    return m_latestBins;
}

QString MusicPlayer::outputName() const
{
    QMutexLocker locker(&m_spectrumLock);
    return m_outputName;
}
