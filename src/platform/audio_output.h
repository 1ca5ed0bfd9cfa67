#pragma once

#include <QString>

// Where played samples go: a sound server, or nowhere at real-time pace. Used by one thread at a time.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Prepares for interleaved stereo float samples at sampleRate (closing what was open); false when the
    // sound server or device cannot be had.
    virtual bool open(int sampleRate) = 0;
    // Plays frames stereo frames; blocks until they are taken, so a caller writing in a loop runs at
    // real-time pace; false when the output failed.
    virtual bool write(const float* stereo, int frames) = 0;
    // Drops what was written but not yet heard (a stop, a pause or a seek).
    virtual void flush() = 0;
    virtual void close() = 0;
    // A name for the log.
    virtual QString name() const = 0;
};
