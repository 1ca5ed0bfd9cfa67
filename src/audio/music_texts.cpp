/*
 * Builds the texts the music page reads: clock-style times, the track length value, the level JSON
 * and the track-information JSON, each serialized as indented JSON through QJsonDocument, which
 * writes keys in sorted order. The anonymous trackInfo builds the tag, volume and "Time" object,
 * and both trackInfoJson overloads emit it; the longer one adds where playback stands.
 */
#include "audio/music_texts.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace music {

namespace {

// Pads to at least two digits with '0' but never truncates: 7 reads "07" and 125 would read "125".
// The callers pass values already reduced modulo 60.
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QJsonArray integers(const int* values, int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(values[i]);
    return array;
}

} // namespace

QString minutesSeconds(qint64 ms)
{
    // Negative times clamp to 0 and partial seconds are dropped, so 59 999 ms reads "00:59".
    const qint64 seconds = std::max(ms, qint64(0)) / 1000;
    // Hours fall away through % 60: 3 725 000 ms is 3725 s, i.e. 62 min and 5 s, which reads
    // "02:05".
    return twoDigits(seconds / 60 % 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

int lengthValue(qint64 lengthMs, int refreshInterval)
{
    // Worked example: lengthMs 125 250 with refreshInterval 50 gives minutes 2, seconds 5 and
    // milliseconds 250, so (2 × 60 + 5) × 1000 + 250 / 50 = 125 005.
    const qint64 minutes = lengthMs / 60000 % 60;
    const qint64 seconds = lengthMs / 1000 % 60;
    const qint64 milliseconds = lengthMs % 1000;
    // A refreshInterval of zero or below adds nothing, so there is no division by zero.
    return int((minutes * 60 + seconds) * 1000 + (refreshInterval > 0 ? milliseconds / refreshInterval : 0));
}

QString levelJson(const Levels& levels)
{
    QJsonObject object;
    // integers reads exactly count values from each pointer; a count of 0 gives empty arrays.
    object.insert(QStringLiteral("LeftChannel"), integers(levels.left, levels.count));
    object.insert(QStringLiteral("RightChannel"), integers(levels.right, levels.count));
    object.insert(QStringLiteral("CurTime"), levels.curTime);
    object.insert(QStringLiteral("Position"), levels.positionMs);
    // "SeekTime" and "Rotate" are written as decimal strings, while "Position" is a JSON number.
    object.insert(QStringLiteral("SeekTime"), QString::number(levels.lengthValue));
    object.insert(QStringLiteral("Rotate"), QString::number(levels.tickCount));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

const QStringList& tagNames()
{
    // Function-local static, so the list is built once, on the first call.
    static const QStringList names {
        QStringLiteral("Title"),
        QStringLiteral("Artist"),
        QStringLiteral("Album"),
        QStringLiteral("Year"),
        QStringLiteral("Comment"),
        QStringLiteral("TrackNum"),
        QStringLiteral("Genre"),
        QStringLiteral("AlbumArtist"),
        QStringLiteral("Composer"),
        QStringLiteral("OriginalArtist"),
        QStringLiteral("Copyright"),
        QStringLiteral("URL"),
        QStringLiteral("Encoder"),
        QStringLiteral("Publisher"),
    };
    return names;
}

namespace {

QJsonObject trackInfo(const TrackTags& tags, int leftVolume, int rightVolume, qint64 lengthMs)
{
    QJsonObject object;
    // Every name in tagNames becomes a key, holding whatever tags.value returns for it.
    for (const QString& name : tagNames())
        object.insert(name, tags.value(name));
    object.insert(QStringLiteral("LeftVolume"), QString::number(leftVolume));
    object.insert(QStringLiteral("RightVolume"), QString::number(rightVolume));
    object.insert(QStringLiteral("Time"), minutesSeconds(lengthMs));
    return object;
}

} // namespace

QString trackInfoJson(const TrackTags& tags, int leftVolume, int rightVolume, qint64 lengthMs)
{
    return QString::fromUtf8(
        QJsonDocument(trackInfo(tags, leftVolume, rightVolume, lengthMs)).toJson(QJsonDocument::Indented));
}

QString trackInfoJson(const TrackTags& tags, int leftVolume, int rightVolume, qint64 lengthMs, const Playback& playback)
{
    QJsonObject object = trackInfo(tags, leftVolume, rightVolume, lengthMs);
    object.insert(QStringLiteral("State"), playback.state);
    // Written as a double, which holds every millisecond count below 2^53 exactly.
    object.insert(QStringLiteral("Position"), double(playback.positionMs));
    object.insert(QStringLiteral("CurTime"), minutesSeconds(playback.positionMs));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

} // namespace music
