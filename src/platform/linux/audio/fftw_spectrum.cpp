/*
 * Multiplies 512 samples by a precomputed Hann window and runs one planned real-to-complex
 * transform in buffers owned for the object's lifetime. The magnitudes are scaled so that a
 * full-scale sine at a bin's centre reads 10000.
 */
#include "platform/linux/audio/fftw_spectrum.h"

#include <algorithm>
#include <cmath>

#include <fftw3.h>

FftwSpectrum::FftwSpectrum()
    : m_window(kWindowLength)
{
    // The periodic Hann window; a sine of amplitude A at a bin's centre gives A × (sum of the window) / 2.
    double sum = 0;
    for (int i = 0; i < kWindowLength; ++i) {
        m_window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kWindowLength));
        sum += m_window[size_t(i)];
    }
    // For example, a periodic Hann window of 512 sums to 256, so the scale is 10000 × 2 / 256 ≈
    // 78.1.
    m_scale = float(kFullScale * 2.0 / sum);
    m_input = fftwf_alloc_real(kWindowLength);
    m_output = fftwf_alloc_complex(kWindowLength / 2 + 1);
    m_plan = fftwf_plan_dft_r2c_1d(kWindowLength, m_input, static_cast<fftwf_complex*>(m_output), FFTW_ESTIMATE);
}

FftwSpectrum::~FftwSpectrum()
{
    fftwf_destroy_plan(m_plan);
    fftwf_free(m_input);
    fftwf_free(m_output);
}

void FftwSpectrum::compute(const float* samples, int* amplitudes)
{
    for (int i = 0; i < kWindowLength; ++i)
        m_input[i] = samples[i] * m_window[size_t(i)];
    fftwf_execute(m_plan);
    const auto* bins = static_cast<const fftwf_complex*>(m_output);
    for (int k = 0; k < binCount(); ++k) {
        const float magnitude = std::hypot(bins[k][0], bins[k][1]) * m_scale;
        // The clamp caps input louder than full scale at 10000; a magnitude is never negative.
        amplitudes[k] = int(std::lround(std::min(magnitude, float(kFullScale))));
    }
}
