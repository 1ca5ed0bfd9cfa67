#pragma once

// The spectrum of the last samples of one channel, as integers a page can use. compute() may be called from
// any one thread at a time.
class Spectrum {
public:
    // No spectrum has more bins than this per channel.
    static constexpr int kMaxBins = 257;

    virtual ~Spectrum() = default;
    // The number of samples one transform takes.
    virtual int windowLength() const = 0;
    // The number of bins it gives (at most kMaxBins); bin k is k × sampleRate / windowLength() Hz.
    virtual int binCount() const = 0;
    // Fills amplitudes[0 .. binCount()) from samples[0 .. windowLength()).
    virtual void compute(const float* samples, int* amplitudes) = 0;
};
