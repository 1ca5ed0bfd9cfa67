/*
 * Wraps one mpg123 handle that is made at construction and reused for every open. open checks the
 * file, reads its format, scans for the true length and reads the tags; read yields interleaved
 * 32-bit floats; close ends the stream but keeps the handle until destruction.
 */
#include "platform/linux/audio/mpg123_audio_decoder.h"

#include "platform/linux/audio/taglib_tags.h"

#include <QFileInfo>

#include <mpg123.h>

Mpg123AudioDecoder::Mpg123AudioDecoder()
{
    // mpg123_init is needed (and harmless to repeat) only before version 1.27.
#if MPG123_API_VERSION < 46
    mpg123_init();
#endif
    m_handle = mpg123_new(nullptr, nullptr);
    if (m_handle) {
        // Float output and no messages; only float encodings at the listed rates are then
        // accepted, in mono or stereo, so the output cannot turn into integers.
        mpg123_param(m_handle, MPG123_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.);
        mpg123_format_none(m_handle);
        for (const long rate : { 8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L })
            mpg123_format(m_handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
}

Mpg123AudioDecoder::~Mpg123AudioDecoder()
{
    close();
    if (m_handle)
        mpg123_delete(m_handle);
}

bool Mpg123AudioDecoder::open(const QString& path, QString* error)
{
    close();
    // Closes a stream that was already opened, so a failure after mpg123_open leaves nothing open.
    const auto fail = [this, error](const QString& reason) {
        if (m_open)
            mpg123_close(m_handle);
        m_open = false;
        if (error)
            *error = reason;
        return false;
    };
    if (!m_handle)
        return fail(QStringLiteral("no MPEG decoder"));
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no such file"));
    if (mpg123_open(m_handle, path.toUtf8().constData()) != MPG123_OK)
        return fail(QString::fromUtf8(mpg123_strerror(m_handle)));
    m_open = true;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK)
        return fail(QString::fromUtf8(mpg123_strerror(m_handle)));
    // Scanning reads every frame header, so the length is the stream's own and not what a header claims.
    if (mpg123_scan(m_handle) != MPG123_OK)
        return fail(QString::fromUtf8(mpg123_strerror(m_handle)));
    const off_t length = mpg123_length(m_handle);
    if (length <= 0)
        return fail(QStringLiteral("no MPEG audio"));
    // Frames here are samples per channel, which is how mpg123_length counts.
    m_info.sampleRate = int(rate);
    m_info.channels = channels;
    m_info.frames = length;
    m_tags = readTaglibTags(path);
    return true;
}

qint64 Mpg123AudioDecoder::read(float* out, qint64 maxFrames)
{
    if (!m_open)
        return -1;
    // For example, a stereo float frame is 8 bytes, so 1024 frames request 8192 bytes, and done /
    // 8 frames come back.
    const size_t frameBytes = size_t(m_info.channels) * sizeof(float);
    size_t done = 0;
    int result = mpg123_read(m_handle, out, size_t(maxFrames) * frameBytes, &done);
    // The format was fixed at open; a stream that announces it again carries on.
    if (result == MPG123_NEW_FORMAT && done == 0)
        result = mpg123_read(m_handle, out, size_t(maxFrames) * frameBytes, &done);
    if (done > 0)
        return qint64(done / frameBytes);
    // 0 means the stream ended; -1 means any other error with nothing decoded.
    return result == MPG123_DONE ? 0 : -1;
}

bool Mpg123AudioDecoder::seek(qint64 frame)
{
    // mpg123_seek returns the new offset, so success means it landed on the requested frame.
    return m_open && frame >= 0 && frame <= m_info.frames && mpg123_seek(m_handle, off_t(frame), SEEK_SET) == frame;
}

void Mpg123AudioDecoder::close()
{
    if (m_open)
        mpg123_close(m_handle);
    m_open = false;
    m_info = {};
    m_tags.clear();
}
