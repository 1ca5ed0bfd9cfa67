/*
 * Delegates every stream call to whichever decoder opened the current file; with none, read
 * returns -1, seek fails, and info and tags are empty.
 */
#include "platform/fallback_audio_decoder.h"

#include <QStringList>

FallbackAudioDecoder::FallbackAudioDecoder(QVector<AudioDecoder*> decoders)
    : m_decoders(std::move(decoders))
{
}

bool FallbackAudioDecoder::open(const QString& path, QString* error)
{
    close();
    QStringList reasons;
    for (AudioDecoder* decoder : qAsConst(m_decoders)) {
        QString reason;
        // The list order matters: the first decoder that opens the file wins, and later ones are
        // not tried.
        if (decoder->open(path, &reason)) {
            m_current = decoder;
            return true;
        }
        // A repeated reason is kept once, so two decoders that both say "no such file" report it a
        // single time.
        if (!reasons.contains(reason))
            reasons.append(reason);
    }
    if (error)
        *error = reasons.join(QStringLiteral("; "));
    return false;
}

AudioStreamInfo FallbackAudioDecoder::info() const
{
    return m_current ? m_current->info() : AudioStreamInfo();
}

qint64 FallbackAudioDecoder::read(float* out, qint64 maxFrames)
{
    return m_current ? m_current->read(out, maxFrames) : -1;
}

bool FallbackAudioDecoder::seek(qint64 frame)
{
    return m_current && m_current->seek(frame);
}

TrackTags FallbackAudioDecoder::tags() const
{
    return m_current ? m_current->tags() : TrackTags();
}

void FallbackAudioDecoder::close()
{
    if (m_current)
        m_current->close();
    m_current = nullptr;
}
