#include "platform/linux/audio/sndfile_audio_decoder.h"

#include "platform/linux/audio/taglib_tags.h"

#include <QFileInfo>

#include <sndfile.h>

namespace {

constexpr int kMaxSampleRate = 384000;

// libsndfile opens a WAV or AIFF file whose data chunk claims more than the file holds, shortens the stream
// and notes "(should be N)" beside the chunk in its log: such a header lies.
bool headerClaimsTooMuch(SNDFILE* file)
{
    char log[4096] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    const QByteArray text(log);
    for (const QByteArray& line : text.split('\n')) {
        if ((line.startsWith("data") || line.startsWith("SSND")) && line.contains("(should be"))
            return true;
    }
    return false;
}

} // namespace

SndfileAudioDecoder::~SndfileAudioDecoder()
{
    close();
}

bool SndfileAudioDecoder::open(const QString& path, QString* error)
{
    close();
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no such file"));
    SF_INFO info {};
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_READ, &info);
    if (!file)
        return fail(QString::fromUtf8(sf_strerror(nullptr)));
    const auto refuse = [&](const QString& reason) {
        sf_close(file);
        return fail(reason);
    };
    if (info.channels < 1 || info.channels > kMaxChannels)
        return refuse(QStringLiteral("unsupported channel count %1").arg(info.channels));
    if (info.samplerate < 1 || info.samplerate > kMaxSampleRate)
        return refuse(QStringLiteral("unsupported sample rate %1").arg(info.samplerate));
    if (info.frames <= 0 || !info.seekable)
        return refuse(QStringLiteral("no seekable audio"));
    if (headerClaimsTooMuch(file))
        return refuse(QStringLiteral("the header claims more audio than the file holds"));
    // The last frame must be there: a stream whose length is a lie fails here rather than half-way through.
    float last[kMaxChannels];
    if (sf_seek(file, info.frames - 1, SEEK_SET) != info.frames - 1 || sf_readf_float(file, last, 1) != 1
        || sf_seek(file, 0, SEEK_SET) != 0)
        return refuse(QStringLiteral("the stream is shorter than its header says"));
    m_file = file;
    m_info.sampleRate = info.samplerate;
    m_info.channels = info.channels;
    m_info.frames = info.frames;
    m_tags = readTaglibTags(path);
    return true;
}

qint64 SndfileAudioDecoder::read(float* out, qint64 maxFrames)
{
    if (!m_file)
        return -1;
    const sf_count_t frames = sf_readf_float(m_file, out, maxFrames);
    if (frames == 0 && sf_error(m_file) != SF_ERR_NO_ERROR)
        return -1;
    return frames;
}

bool SndfileAudioDecoder::seek(qint64 frame)
{
    return m_file && frame >= 0 && frame <= m_info.frames && sf_seek(m_file, frame, SEEK_SET) == frame;
}

void SndfileAudioDecoder::close()
{
    if (m_file)
        sf_close(m_file);
    m_file = nullptr;
    m_info = {};
    m_tags.clear();
}
