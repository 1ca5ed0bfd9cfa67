/*
 * Writes the whole tone in one libsndfile call from an interleaved stereo float buffer. It fails
 * if the format cannot be opened for writing or not every frame is written, and it closes the file
 * in both cases.
 */
#include "tone_file.h"

#include <cmath>
#include <vector>

#include <sndfile.h>

bool writeTone(const QString& path, int format, int rate, double seconds)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = sf_count_t(seconds * rate);
    std::vector<float> samples(size_t(frames) * 2);
    for (sf_count_t i = 0; i < frames; ++i) {
        samples[size_t(2 * i)] = float(0.5 * std::sin(2 * M_PI * 440 * double(i) / rate));
        samples[size_t(2 * i + 1)] = float(0.5 * std::sin(2 * M_PI * 1000 * double(i) / rate));
    }
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}
