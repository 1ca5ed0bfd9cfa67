#pragma once

#include <QMap>
#include <QString>

// What an open stream is: its sample rate, channel count and length in frames.
struct AudioStreamInfo {
    int sampleRate = 0;
    int channels = 0;
    qint64 frames = 0;
};

// A track's tags by name: "Title", "Artist", "Album", "Year", "Comment", "TrackNum", "Genre", "AlbumArtist",
// "Composer", "OriginalArtist", "Copyright", "URL", "Encoder", "Publisher"; an absent tag has no entry.
using TrackTags = QMap<QString, QString>;

// Turns a music file into samples. One stream is open at a time; used by one thread at a time.
class AudioDecoder {
public:
    // Channel counts above this are refused, so a read buffer stays bounded whatever a header says.
    static constexpr int kMaxChannels = 8;

    virtual ~AudioDecoder() = default;
    // Opens path, closing any stream before; false with the reason in *error when it cannot be decoded
    // (missing, not audio, a header that claims more than the file holds).
    virtual bool open(const QString& path, QString* error) = 0;
    // The open stream's format; all zero when none is open.
    virtual AudioStreamInfo info() const = 0;
    // Decodes up to maxFrames frames as interleaved floats in [-1, 1] into out, which has room for
    // maxFrames × channels; the frames decoded, 0 at the end of the stream, -1 on a decoding error.
    virtual qint64 read(float* out, qint64 maxFrames) = 0;
    // Moves the next read to frame (0 ≤ frame ≤ length); false when the stream cannot go there.
    virtual bool seek(qint64 frame) = 0;
    // The open stream's tags; empty when none is open or the file has none.
    virtual TrackTags tags() const = 0;
    virtual void close() = 0;
};
