// Format throughput against baselines measured in the same run:
//   pack decode vs memcpy of the same bytes (goal: ratio >= 0.5);
//   package read + verify + extract vs .xz decoding plus SHA-1 of the same
//   payload (goal: ratio <= 1.15).
// Each figure is the median of several runs. Usage: bench_formats [MiB]
#include "browser/themepack/theme_pack.h"
#include "browser/themepack/theme_pack_writer.h"
#include "window/package/package_extractor.h"
#include "window/package/package_format.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <lzma.h>
#include <vector>

namespace {

// Runs work the given number of times back to back and returns the middle of the sorted wall
// times, e.g. index 3 of 7.
double medianSeconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Text that compresses like profile XML: repeated structure, varying numbers.
QByteArray xmlLike(int bytes, quint32 seed)
{
    QByteArray out;
    out.reserve(bytes + 128);
    quint32 x = seed;
    while (out.size() < bytes) {
        x = x * 1664525u + 1013904223u;
        out += "<Key Name=\"K" + QByteArray::number(x % 977) + "\" Code=\"0x" + QByteArray::number(x >> 20, 16)
            + "\" Value=\"" + QByteArray::number(x % 100000) + "\"/>\n";
    }
    out.resize(bytes);
    return out;
}

// Preset 6 with no integrity check, in one lzma_code call with LZMA_FINISH: the output buffer must
// hold the whole stream, hence the input size plus 64 KiB for data that does not shrink; empty on
// any failure.
QByteArray xzEncode(const QByteArray& plain)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_easy_encoder(&stream, 6, LZMA_CHECK_NONE) != LZMA_OK)
        return {};
    QByteArray out(plain.size() + 65536, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<const uint8_t*>(plain.constData());
    stream.avail_in = size_t(plain.size());
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = size_t(out.size());
    const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    out.resize(int(stream.total_out));
    lzma_end(&stream);
    return ret == LZMA_STREAM_END ? out : QByteArray();
}

// out must already have the plain size; the decoder fills it in place without a memory limit, and
// true means the whole stream ended within that one call.
bool xzDecode(const QByteArray& compressed, QByteArray& out)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK)
        return false;
    stream.next_in = reinterpret_cast<const uint8_t*>(compressed.constData());
    stream.avail_in = size_t(compressed.size());
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = size_t(out.size());
    const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    lzma_end(&stream);
    return ret == LZMA_STREAM_END;
}

void benchPack(int mebibytes)
{
    QVector<ThemePackFile> files;
    const int fileSize = 64 * 1024;
    // Sixteen 64 KiB files per MiB, so the pack holds about the requested payload.
    for (int i = 0; i < mebibytes * 16; ++i)
        files.append({ QStringLiteral("theme/f/%1.bin").arg(i), xmlLike(fileSize, quint32(i)) });
    const auto pack = writeThemePack(files, { 1, 90 });
    if (!pack) {
        std::fprintf(stderr, "bench: cannot write the pack\n");
        return;
    }
    // The loader decodes the bytes it read in place: give each run its own
    // copy, made (and its pages touched) before the clock starts.
    constexpr int Runs = 7;
    std::vector<QByteArray> inputs;
    for (int i = 0; i < Runs; ++i)
        inputs.push_back(QByteArray(pack->constData(), pack->size()));
    // Allocated once, so the memcpy timing holds no allocation.
    QByteArray copy(pack->constData(), pack->size());
    std::vector<ThemePack> readers(Runs); // released after the clock, like the one pack a process keeps
    int run = 0;
    // medianSeconds calls this exactly Runs times in order, so each call takes the next untouched
    // input.
    const double decode = medianSeconds(Runs, [&] {
        readers[size_t(run)].loadFromBytes(std::move(inputs[size_t(run)]), QStringLiteral("theme.pak"));
        ++run;
    });
    const double memcpyTime = medianSeconds(Runs, [&] {
        std::memcpy(copy.data(), pack->constData(), size_t(pack->size()));
        // An empty asm with a memory clobber keeps the compiler from dropping the copy.
        asm volatile("" : : "r"(copy.data()) : "memory");
    });
    const double mb = double(pack->size()) / (1 << 20);
    // The ratio is decode throughput over memcpy throughput: memcpy 10 ms and decode 25 ms give
    // 0.40.
    std::printf("pack decode:     %8.1f MiB/s   memcpy: %8.1f MiB/s   ratio %.2f (goal >= 0.50)\n", mb / decode,
        mb / memcpyTime, memcpyTime / decode);
}

void benchPackage(int mebibytes)
{
    package::Body body;
    body.title = QStringLiteral("bench");
    // Four 256 KiB entries per MiB, spread over eight directories.
    for (int i = 0; i < mebibytes * 4; ++i)
        body.entries.append({ QStringLiteral("top/dir%1/file%2.xml").arg(i % 8).arg(i), xmlLike(256 * 1024, quint32(i)) });
    const QByteArray serialized = package::serializeBody(body);
    const auto file = package::packBody(serialized, 6);
    const QByteArray xz = xzEncode(serialized);
    if (!file || xz.isEmpty()) {
        std::fprintf(stderr, "bench: cannot write the package\n");
        return;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("bench.dat"));
    const QString target = dir.filePath(QStringLiteral("out"));
    QFile out(source);
    // Only a complete write is used; otherwise the package figures are skipped without a message.
    if (!out.open(QIODevice::WriteOnly) || out.write(*file) != file->size())
        return;
    out.close();

    bool ok = true;
    const double ours = medianSeconds(5, [&] {
        package::ExtractOptions options;
        options.variant = package::Variant::Theme;
        options.source = source;
        options.targetBase = target;
        // ok stays false once any run fails, and the printout flags it.
        ok = package::extract(options).ok && ok;
    });
    // The baseline reads the same file and hashes it, then decodes the xz stream of the same body
    // into fresh memory.
    const double baseline = medianSeconds(5, [&] {
        // A decoder's output is new memory, as the package's body is.
        QByteArray plain(serialized.size(), Qt::Uninitialized);
        QFile in(source);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        (void)QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        ok = xzDecode(xz, plain) && ok;
    });
    // Both rates use the uncompressed body's size, so they compare; the ratio divides the times,
    // e.g. 1.2 s against 1.0 s gives 1.20.
    const double mb = double(serialized.size()) / (1 << 20);
    std::printf("package extract: %8.1f MiB/s   xz+sha1: %8.1f MiB/s   ratio %.2f (goal <= 1.15)%s\n", mb / ours,
        mb / baseline, ours / baseline, ok ? "" : "   [a run FAILED]");
}

} // namespace

int main(int argc, char** argv)
{
    // Payload in MiB, at least 1, 32 without an argument.
    const int mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 32;
    std::printf("payload %d MiB\n", mebibytes);
    benchPack(mebibytes);
    benchPackage(mebibytes);
    return 0;
}
