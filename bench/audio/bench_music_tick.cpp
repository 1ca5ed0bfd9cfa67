// One music refresh tick (the two 257-bin spectra, the level JSON and the "OnRGBMusicData" event) against a bare
// FFTW transform of the same size plus QJsonDocument of the same arrays; prints the ratio (goal <= 1.5) and the
// time per tick (goal well under 1 ms). Then plays a 3-minute FLAC the benchmark writes itself, as fast as the
// player goes, with a refresh every 60 ms of track time, and reports the CPU it took as a share of one core
// at real-time pace (goal < 5 %).
#include "audio/audio_data.h"
#include "audio/music_player.h"
#include "audio/null_audio_output.h"
#include "audio/player_rig.h"
#include "common/ratio_reporter.h"
#include "platform/fake/fake_audio_output.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/tone_audio_decoder.h"
#include "platform/linux/audio/fftw_spectrum.h"
#include "platform/linux/audio/sndfile_audio_decoder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fftw3.h>
#include <map>
#include <sndfile.h>
#include <vector>

namespace {

std::vector<float> noise(int count, unsigned seed)
{
    std::vector<float> samples(static_cast<size_t>(count));
    for (float& sample : samples) {
        seed = seed * 1103515245u + 12345u;
        sample = float(int(seed >> 16 & 0x7fff) - 16384) / 32768.f;
    }
    return samples;
}

// A player that has played a chunk of a noisy tone, so every bin holds a value as with music.
struct NoisyPlayer : PlayerRig {
    NoisyPlayer()
    {
        ToneAudioDecoder::Track track;
        track.noise = 0.2;
        tone.addTrack(QStringLiteral("tone"), track);
        output.setKeepSamples(false);
        audio.SetSource(QStringLiteral("tone"));
        audio.PlayMusic();
        player.step();
    }
};

void Tick(benchmark::State& state)
{
    NoisyPlayer rig;
    FftwSpectrum& spectrum = rig.spectrum;
    AudioData& audio = rig.audio;
    QVariantList sent;
    QObject::connect(&audio, &AudioData::hostEvent, [&sent](const QString&, const QVariantList& args) { sent = args; });
    const std::vector<float> left = noise(512, 1);
    const std::vector<float> right = noise(512, 2);
    int amplitudes[2][257];
    for (auto _ : state) {
        spectrum.compute(left.data(), amplitudes[0]);
        spectrum.compute(right.data(), amplitudes[1]);
        audio.refreshDatas();
        benchmark::DoNotOptimize(sent);
    }
}

void BareFftAndJson(benchmark::State& state)
{
    float* input = fftwf_alloc_real(512);
    fftwf_complex* output = fftwf_alloc_complex(257);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(512, input, output, FFTW_ESTIMATE);
    const std::vector<float> left = noise(512, 1);
    const std::vector<float> right = noise(512, 2);
    // The JSON holds the same arrays as the tick's.
    NoisyPlayer rig;
    int values[2][257];
    rig.player.latestSpectrum(values[0], values[1]);
    for (auto _ : state) {
        for (int channel = 0; channel < 2; ++channel) {
            std::copy_n((channel ? right : left).data(), 512, input);
            fftwf_execute(plan);
            benchmark::DoNotOptimize(output[channel][0]);
        }
        QJsonArray l;
        QJsonArray r;
        for (int k = 0; k < 257; ++k) {
            l.append(values[0][k]);
            r.append(values[1][k]);
        }
        QJsonObject object;
        object.insert(QStringLiteral("LeftChannel"), l);
        object.insert(QStringLiteral("RightChannel"), r);
        QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Indented);
        benchmark::DoNotOptimize(json);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(input);
    fftwf_free(output);
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Plays seconds of a FLAC tone with a refresh every 60 ms of track time; the CPU seconds it took.
double playTrackCpu(const QString& path, int seconds)
{
    SndfileAudioDecoder decoder;
    FakeAudioOutput unused;
    unused.setAvailable(false);
    FakeClock clock;
    NullAudioOutput silence(clock);
    FftwSpectrum spectrum;
    MusicPlayer player(decoder, unused, silence, spectrum);
    AudioData audio(player);
    QObject::connect(&audio, &AudioData::hostEvent,
        [](const QString&, const QVariantList& args) { benchmark::DoNotOptimize(args); });
    audio.SetSource(path);
    const double start = threadCpuSeconds();
    audio.PlayMusic();
    qint64 nextTickUs = 0;
    while (player.step()) {
        while (clock.nowUs() >= nextTickUs) {
            audio.refreshDatas();
            nextTickUs += AudioData::kRefreshInterval * 1000;
        }
    }
    const double used = threadCpuSeconds() - start;
    std::printf("3-minute track: %.1f s of audio, %.3f s of CPU, %lld refreshes\n", clock.nowUs() / 1e6, used,
        nextTickUs / (AudioData::kRefreshInterval * 1000));
    return seconds > 0 ? used / seconds : 0;
}

bool writeFlac(const QString& path, int seconds)
{
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> block(44100 * 2);
    for (int second = 0; second < seconds; ++second) {
        for (int i = 0; i < 44100; ++i) {
            const double t = second + i / 44100.0;
            block[size_t(2 * i)] = float(0.4 * std::sin(2 * M_PI * 440 * t) + 0.1 * std::sin(2 * M_PI * 3100 * t));
            block[size_t(2 * i + 1)] = float(0.4 * std::sin(2 * M_PI * 1000 * t));
        }
        sf_writef_float(file, block.data(), 44100);
    }
    sf_close(file);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // 1,000 ticks a run, five runs each; the medians are compared.
    benchmark::RegisterBenchmark("BareFftAndJson", BareFftAndJson)
        ->Iterations(1000)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("Tick", Tick)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto median = [&reporter](const std::string& name) {
        for (const auto& [key, time] : reporter.cpuTimes) {
            if (key.rfind(name + "/", 0) == 0 && key.size() > 7 && key.compare(key.size() - 7, 7, "_median") == 0)
                return time;
        }
        return 0.0;
    };
    const double tick = median("Tick");
    const double bare = median("BareFftAndJson");
    if (tick > 0 && bare > 0)
        std::printf("ratio Tick / BareFftAndJson (CPU, medians): %.2f (goal <= 1.5); %.3f ms per tick (goal well "
                    "under 1 ms)\n",
            tick / bare, tick / 1e6);

    QTemporaryDir dir;
    const QString track = dir.filePath(QStringLiteral("track.flac"));
    if (writeFlac(track, 180))
        std::printf("playing at real-time pace: %.2f %% of one core (goal < 5 %%)\n", 100 * playTrackCpu(track, 180));
    return 0;
}
