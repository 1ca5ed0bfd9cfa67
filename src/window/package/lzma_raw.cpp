/*
 * Decodes and encodes raw LZMA1 bodies with liblzma, with the 5-byte properties carried apart from
 * the compressed bytes. decode checks the declared size and the decoder's memory needs against
 * Limits before allocating. It then grows its output as data actually decodes, stopping at the
 * declared size or an end marker. Both directions own their lzma_stream through Stream, so
 * lzma_end runs on every return path.
 */
#include "window/package/lzma_raw.h"

#include <climits>
#include <cstdlib>
#include <lzma.h>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lzmaraw {
namespace {

void setLzmaError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

struct StreamDeleter {
    void operator()(lzma_stream* stream) const
    {
        // lzma_end frees the coder's internal state; the struct itself came from new in newStream.
        lzma_end(stream);
        delete stream;
    }
};
using Stream = std::unique_ptr<lzma_stream, StreamDeleter>;

Stream newStream()
{
    // LZMA_STREAM_INIT gives the zeroed state liblzma expects before the first coder setup.
    return Stream(new lzma_stream(LZMA_STREAM_INIT));
}

// Asks for the untouched output buffer to be backed by huge pages where the
// system offers them. A body of tens of MiB otherwise faults in 4 KiB at a
// time, which costs about a fifth of the decoding itself; a refusal changes
// nothing but the speed.
void adviseHugePages(QByteArray& buffer)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr quintptr HugePage = quintptr(2) << 20;
    // Only whole 2 MiB pages inside the buffer are advised: the start rounds up and the end rounds
    // down. For example, a 5 MiB buffer starting at 0x1100000 gives the range 0x1200000 to
    // 0x1600000.
    const auto begin = (reinterpret_cast<quintptr>(buffer.data()) + HugePage - 1) & ~(HugePage - 1);
    const auto end = (reinterpret_cast<quintptr>(buffer.data()) + quintptr(buffer.size())) & ~(HugePage - 1);
    // A buffer holding no whole aligned huge page gives end <= begin and is skipped; madvise's
    // result is ignored.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(buffer)
#endif
}

} // namespace

std::optional<QByteArray> decode(const QByteArray& properties, const QByteArray& compressed, quint64 expectedSize,
    const Limits& limits, QString* error)
{
    // The output is sized through int casts below, so a size over INT_MAX is refused along with
    // anything over the caller's limit.
    if (expectedSize > limits.maxOutput || expectedSize > quint64(INT_MAX)) {
        setLzmaError(error, QStringLiteral("declared size %1 is over the limit").arg(expectedSize));
        return std::nullopt;
    }
    lzma_filter filter { LZMA_FILTER_LZMA1, nullptr };
    // On success lzma_properties_decode allocates filter.options; ownedOptions then frees it with
    // free on every exit.
    if (properties.size() != 5
        || lzma_properties_decode(&filter, nullptr, reinterpret_cast<const uint8_t*>(properties.constData()), 5)
            != LZMA_OK) {
        setLzmaError(error, QStringLiteral("bad LZMA properties"));
        return std::nullopt;
    }
    auto* options = static_cast<lzma_options_lzma*>(filter.options);
    const std::unique_ptr<lzma_options_lzma, void (*)(void*)> ownedOptions(options, free);
    // Distances never reach past the output, so a dictionary larger than the
    // declared body is never used: shrink it before anything is allocated.
    if (options->dict_size > expectedSize)
        options->dict_size = quint32(qMax<quint64>(expectedSize, LZMA_DICT_SIZE_MIN));
    // The LZMA_VLI_UNKNOWN entry terminates the filter chain.
    lzma_filter filters[2] = { filter, { LZMA_VLI_UNKNOWN, nullptr } };
    // Measured after the dictionary shrink, so the limit applies to what will really be allocated.
    // UINT64_MAX is liblzma's answer for options it cannot use.
    const uint64_t memory = lzma_raw_decoder_memusage(filters);
    if (memory == UINT64_MAX || memory > limits.maxDecoderMemory) {
        setLzmaError(error, QStringLiteral("LZMA dictionary needs more memory than allowed"));
        return std::nullopt;
    }
    Stream stream = newStream();
    if (lzma_raw_decoder(stream.get(), filters) != LZMA_OK) {
        setLzmaError(error, QStringLiteral("LZMA decoder refused the properties"));
        return std::nullopt;
    }

    QByteArray out;
    // Past a modest size the output grows with what really decodes, so a
    // forged size alone allocates little.
    const auto expected = int(expectedSize);
    // For example, a 1 000 000-byte body declaring 100 MB, above preallocate, starts with 4 065
    // 536 bytes; the buffer then doubles as it fills, never past the declared size.
    out.resize(expectedSize <= limits.preallocate ? expected
                                                  : int(qMin<qint64>(expected, qint64(compressed.size()) * 4 + 65536)));
    adviseHugePages(out);
    stream->next_in = reinterpret_cast<const uint8_t*>(compressed.constData());
    stream->avail_in = size_t(compressed.size());
    qint64 produced = 0;
    while (produced < expected) {
        // Growth happens only when the buffer is full, doubling but capped at expected, so output
        // never exceeds the declared size.
        if (produced == out.size()) {
            out.resize(int(qMin<qint64>(expected, qint64(out.size()) * 2)));
            adviseHugePages(out);
        }
        stream->next_out = reinterpret_cast<uint8_t*>(out.data()) + produced;
        stream->avail_out = size_t(out.size() - produced);
        // All input is supplied at once, hence LZMA_FINISH; LZMA_BUF_ERROR, liblzma's no-progress
        // result, is reported as truncation.
        const lzma_ret ret = lzma_code(stream.get(), LZMA_FINISH);
        // produced is recomputed from avail_out, the part of the current buffer liblzma left
        // unwritten.
        produced = out.size() - qint64(stream->avail_out);
        if (ret == LZMA_STREAM_END)
            break; // an end marker before the declared size: the body is what decoded
        if (ret != LZMA_OK) {
            setLzmaError(error,
                ret == LZMA_BUF_ERROR ? QStringLiteral("compressed body is truncated")
                                      : QStringLiteral("compressed body is corrupt"));
            return std::nullopt;
        }
    }
    // Trims to what decoded, which is shorter than the declared size when an end marker came
    // early.
    out.resize(int(produced));
    return out;
}

std::optional<Encoded> encode(const QByteArray& plain, quint32 preset)
{
    lzma_options_lzma options;
    // lzma_lzma_preset returns true for a preset it does not support.
    if (lzma_lzma_preset(&options, preset))
        return std::nullopt;
    lzma_filter filters[2] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    Encoded encoded;
    // Raw LZMA1 properties are five bytes, the same length decode insists on.
    encoded.properties.resize(5);
    if (lzma_properties_encode(filters, reinterpret_cast<uint8_t*>(encoded.properties.data())) != LZMA_OK)
        return std::nullopt;
    Stream stream = newStream();
    if (lzma_raw_encoder(stream.get(), filters) != LZMA_OK)
        return std::nullopt;
    stream->next_in = reinterpret_cast<const uint8_t*>(plain.constData());
    stream->avail_in = size_t(plain.size());
    QByteArray& out = encoded.compressed;
    // The buffer starts at half the input plus 4 KiB and doubles when full; for example, 10 000
    // input bytes start with 9 096.
    out.resize(plain.size() / 2 + 4096);
    qint64 produced = 0;
    for (;;) {
        if (produced == out.size())
            out.resize(out.size() * 2);
        stream->next_out = reinterpret_cast<uint8_t*>(out.data()) + produced;
        stream->avail_out = size_t(out.size() - produced);
        // LZMA_FINISH makes the encoder flush everything; the loop runs until liblzma answers
        // LZMA_STREAM_END or an error.
        const lzma_ret ret = lzma_code(stream.get(), LZMA_FINISH);
        produced = out.size() - qint64(stream->avail_out);
        if (ret == LZMA_STREAM_END)
            break;
        if (ret != LZMA_OK)
            return std::nullopt;
    }
    out.resize(int(produced));
    return encoded;
}

} // namespace lzmaraw
