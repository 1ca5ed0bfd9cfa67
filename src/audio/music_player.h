#pragma once

#include "platform/audio_decoder.h"
#include "platform/spectrum.h"

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <array>
#include <chrono>
#include <atomic>
#include <thread>
#include <vector>

class AudioOutput;

// The player behind AudioData: one stream, played chunk by chunk into an output, with two volume stages
// (player and master, 0–100 per channel), a volume slide, a looped stretch and the spectrum of the last
// samples played. The control methods are called from the GUI thread and only change state under a lock;
// decoding, output and the transforms run in step(), which start() runs on the player's own thread (a test
// may call step() itself instead). step() blocks in the output, which paces playback in real time.
class MusicPlayer {
public:
    static constexpr int kChunkFrames = 1024;

    enum class State { Stopped, Playing, Paused };

    // output is tried first; fallback (which must always open) plays when output cannot be opened.
    MusicPlayer(AudioDecoder& decoder, AudioOutput& output, AudioOutput& fallback, Spectrum& spectrum);
    // Ends the player's thread, if started.
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    void start();
    // Plays one chunk of the stream; false when there was nothing to play.
    bool step();

    // Opens path as the stream, stopping the one before; false with the decoder's reason in *error, and then
    // no stream is open until the next open.
    bool open(const QString& path, QString* error);
    // Playing from the start when stopped, from where it was when paused; nothing without a stream.
    void play();
    // Back to the start; the next play() starts there.
    void stop();
    void pause();
    // Playing again after pause(); nothing in any other state.
    void resume();
    // Plays [startMs, endMs) cycles times from its start, then goes on past endMs when continueAfter, else
    // stops; the stretch is clamped to the stream.
    void loopPlay(qint64 startMs, qint64 endMs, int cycles, bool continueAfter);
    // Moves to ms, clamped to 0 .. the stream's length.
    void seek(qint64 ms);
    void setMasterVolume(int left, int right);
    // Also ends a slide in progress: the level set last wins.
    void setPlayerVolume(int left, int right);
    // The player volume goes linearly from (fromLeft, fromRight) at position startMs to (toLeft, toRight) at
    // endMs, sample by sample, and stays there.
    void slideVolume(qint64 startMs, int fromLeft, int fromRight, qint64 endMs, int toLeft, int toRight);

    State state() const;
    bool isPlaying() const { return state() == State::Playing; }
    // The stream played to its end by itself (and nothing was opened, played, sought or stopped since): the
    // state is Stopped, the position reads the length, and the next play() starts from the beginning.
    bool hasEnded() const;
    // When it ended, on the steady clock; meaningful while hasEnded().
    std::chrono::steady_clock::time_point endedAt() const;
    qint64 positionMs() const;
    qint64 lengthMs() const;
    TrackTags tags() const;
    // The player volume (left, right).
    std::pair<int, int> playerVolume() const;
    // Copies the latest spectrum into left and right (room for Spectrum::kMaxBins each); its bin count, 0
    // before anything was played.
    int latestSpectrum(int* left, int* right) const;
    // The output playing now ("" before the first chunk).
    QString outputName() const;

private:
    struct Slide {
        bool active = false;
        qint64 startFrame = 0;
        qint64 endFrame = 0;
        int from[2] = {};
        int to[2] = {};
    };

    qint64 framesOf(qint64 ms) const;
    void seekLocked(qint64 frame);
    void markEndedLocked();
    int decodeLocked(float* stereo);
    float gainLocked(int channel, qint64 frame);
    bool prepareOutput(int sampleRate);
    void updateSpectrum(const float* stereo, int frames);
    void run();

    AudioDecoder& m_decoder;
    AudioOutput& m_preferredOutput;
    AudioOutput& m_fallbackOutput;
    Spectrum& m_spectrum;

    mutable QMutex m_lock; // everything up to m_wake
    State m_state = State::Stopped;
    bool m_hasStream = false;
    bool m_ended = false;
    std::chrono::steady_clock::time_point m_endedAt;
    AudioStreamInfo m_info;
    TrackTags m_tags;
    qint64 m_frame = 0;
    bool m_looping = false;
    qint64 m_loopStart = 0;
    qint64 m_loopEnd = 0;
    int m_loopCycles = 0;
    bool m_loopContinue = true;
    int m_playerVolume[2] = { 100, 100 };
    int m_masterVolume[2] = { 100, 100 };
    Slide m_slide;
    bool m_flushPending = false;
    bool m_quit = false;
    QWaitCondition m_wake;

    // Owned by the thread that runs step().
    AudioOutput* m_output = nullptr;
    int m_outputRate = 0;
    std::vector<float> m_decoded;
    std::vector<float> m_history[2];
    std::vector<float> m_window;
    std::array<int, Spectrum::kMaxBins> m_work[2] {};

    mutable QMutex m_spectrumLock; // the latest spectrum and the output name
    std::array<int, Spectrum::kMaxBins> m_latest[2] {};
    int m_latestBins = 0;
    QString m_outputName;

    std::thread m_thread;
};
