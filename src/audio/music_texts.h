#pragma once

#include "platform/audio_decoder.h"

#include <QString>
#include <QStringList>

// The texts the music page reads: times, the level JSON and the track-information JSON.
namespace music {

// A time as minutes within the hour and seconds, two digits each: 1 h 2 min 5 s reads "02:05".
QString minutesSeconds(qint64 ms);

// The track length value the page gets as "SeekTime": (minutes within the hour × 60 + seconds) × 1000 plus
// the length's milliseconds divided by refreshInterval. Not the plain length in milliseconds: the page has
// always been given this value.
int lengthValue(qint64 lengthMs, int refreshInterval);

// The level JSON (indented, keys sorted): "CurTime", "LeftChannel" and "RightChannel" (the count values of
// each), "Position", "Rotate" (tickCount) and "SeekTime" (lengthValue).
struct Levels {
    const int* left = nullptr;
    const int* right = nullptr;
    int count = 0;
    QString curTime;
    int positionMs = 0;
    int lengthValue = 0;
    int tickCount = 0;
};
QString levelJson(const Levels& levels);

// The fourteen tag names of the track-information JSON, in the order the page lists them.
const QStringList& tagNames();

// The track-information JSON (indented): every tag name ("" when absent), "LeftVolume" and "RightVolume" in
// decimal, and "Time" (minutesSeconds of the length).
QString trackInfoJson(const TrackTags& tags, int leftVolume, int rightVolume, qint64 lengthMs);

// Where playback stands, added to the track information when given: "State" ("playing", "paused" or
// "stopped"; "ended" once the track played to its end by itself), "Position" in milliseconds and "CurTime"
// (minutesSeconds of it).
struct Playback {
    QString state;
    qint64 positionMs = 0;
};
QString trackInfoJson(const TrackTags& tags, int leftVolume, int rightVolume, qint64 lengthMs, const Playback& playback);

} // namespace music
