#pragma once

#include "audio/audio_data.h"
#include "audio/music_player.h"
#include "platform/fake/fake_audio_output.h"
#include "platform/fake/tone_audio_decoder.h"
#include "platform/linux/audio/fftw_spectrum.h"

#include <QJsonArray>

// A player on synthetic tones with a recording output (and a recording fallback), and AudioData on it: what the
// audio tests and the benchmark start from. Tracks are added to tone; the player's thread is not started, so
// whoever uses the rig plays chunk by chunk with player.step().
struct PlayerRig {
    ToneAudioDecoder tone;
    FakeAudioOutput output;
    FakeAudioOutput silence;
    FftwSpectrum spectrum;
    MusicPlayer player { tone, output, silence, spectrum };
    AudioData audio { player };
};

// The index of the largest value of a channel's array.
inline int peakBin(const QJsonArray& values)
{
    int best = 0;
    for (int i = 1; i < values.size(); ++i) {
        if (values.at(i).toInt() > values.at(best).toInt())
            best = i;
    }
    return best;
}
