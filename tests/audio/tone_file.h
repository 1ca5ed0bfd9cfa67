#pragma once

#include <QString>

// Writes seconds of the test tone with libsndfile: 440 Hz in the left channel, 1 kHz in the right, half scale.
// format is libsndfile's (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...); false when it cannot write that format here.
bool writeTone(const QString& path, int format, int rate, double seconds);
