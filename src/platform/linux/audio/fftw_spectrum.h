#pragma once

#include "platform/spectrum.h"

#include <vector>

struct fftwf_plan_s;

// The magnitude spectrum by FFTW over 512 samples under a Hann window: 257 bins. The scale is linear: a
// full-scale sine at a bin's centre frequency reads 10000 in that bin; values are clamped to 0 .. 10000.
class FftwSpectrum : public Spectrum {
public:
    static constexpr int kWindowLength = 512;
    static constexpr int kFullScale = 10000;

    // Plans the transform; FFTW's planner is not thread-safe, so construct on one thread at a time.
    FftwSpectrum();
    ~FftwSpectrum() override;
    FftwSpectrum(const FftwSpectrum&) = delete;
    FftwSpectrum& operator=(const FftwSpectrum&) = delete;

    int windowLength() const override { return kWindowLength; }
    int binCount() const override { return kWindowLength / 2 + 1; }
    void compute(const float* samples, int* amplitudes) override;

private:
    std::vector<float> m_window;
    float m_scale = 0;
    float* m_input = nullptr;
    void* m_output = nullptr;
    fftwf_plan_s* m_plan = nullptr;
};
