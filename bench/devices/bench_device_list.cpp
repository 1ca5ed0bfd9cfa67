// Listing 20 lab devices and answering "GetDevicesList", against a bare loop
// that fills the same table through the library and reads the fields discovery
// reads. Prints the ratio of the two (goal: at most 2).
#include "common/ratio_reporter.h"
#include "device_table_layout.h"
#include "devices/device_commands.h"
#include "plain_device_access.h"
#include "devices/devices_handler.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

// All three benchmarks load this one library, its path fixed at build time.
QString g_library = QStringLiteral(TESSAVINE_APP_DIR "/libUsbInterface.so");

// The reply text is kept and the success flag ignored; the "devices" counter shows how many
// devices the access knew after the runs, so a run that found none stands out.
void ListAndReply(benchmark::State& state)
{
    PlainDeviceAccess access(g_library);
    DeviceCommands commands(access, nullptr);
    QString reply;
    for (auto _ : state) {
        commands.GetDevicesList({}, [&reply](bool, const QString& text) { reply = text; });
        benchmark::DoNotOptimize(reply);
    }
    state.counters["devices"] = double(access.devices().devices().size());
}

// The listing alone, without the JSON reply, to tell where the time goes.
void ListOnly(benchmark::State& state)
{
    // Its own map, so it shares no device state with the other benchmarks.
    DeviceMap map;
    DeviceFunctions functions(g_library, &map);
    for (auto _ : state)
        benchmark::DoNotOptimize(functions.ListDevices());
}

// Reads the raw table: a little-endian count in the first two bytes, capped at MaxEntries (bytes
// 0x14 0x00 give 20), then per entry the identity and serial bytes and every other path byte up to
// the first pair of zero bytes; the sum only keeps the reads from being optimized away.
void BareTableLoop(benchmark::State& state)
{
    devices_handler library(g_library);
    for (auto _ : state) {
        const QByteArray table = library.dcDevices();
        const auto* t = reinterpret_cast<const uchar*>(table.constData());
        unsigned sum = 0;
        const unsigned count = std::min<unsigned>(t[0] | (t[1] << 8), devtable::MaxEntries);
        for (unsigned i = 0; i < count; ++i) {
            const uchar* e = t + devtable::EntriesOffset + i * devtable::EntrySize;
            for (std::size_t b = 0; b < devtable::IdentitySize + devtable::SerialSize; ++b)
                sum += e[devtable::IdentityOffset + b];
            for (std::size_t b = 0;
                 b < devtable::PathSize && (e[devtable::PathOffset + b] || e[devtable::PathOffset + b + 1]); b += 2)
                sum += e[devtable::PathOffset + b];
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QJsonArray devices;
    // Twenty lab devices, dev00 to dev19 with identities TSV-BENCH-0000 to TSV-BENCH-0019, written
    // through QSaveFile so the file is complete once committed.
    for (int i = 0; i < 20; ++i) {
        const QString id = QStringLiteral("dev%1").arg(i, 2, 10, QLatin1Char('0'));
        devices.append(QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("col02") },
            { QStringLiteral("productId"), QStringLiteral("0033") },
            { QStringLiteral("identity"), QStringLiteral("TSV-BENCH-%1").arg(i, 4, 10, QLatin1Char('0')) },
            { QStringLiteral("serial"), id }, { QStringLiteral("memorySize"), 256 } });
    }
    QSaveFile lab(dir.filePath(QStringLiteral("lab.json")));
    lab.open(QIODevice::WriteOnly);
    lab.write(QJsonDocument(QJsonObject { { QStringLiteral("devices"), devices } }).toJson());
    lab.commit();
    // Set before any benchmark runs, since each builds its library object at its start.
    qputenv("TESSAVINE_LAB", QFile::encodeName(lab.fileName()));

    benchmark::RegisterBenchmark("BareTableLoop", BareTableLoop);
    benchmark::RegisterBenchmark("ListOnly", ListOnly);
    benchmark::RegisterBenchmark("ListAndReply", ListAndReply);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Compares wall-clock times; with no repetitions the reporter's keys are the plain benchmark
    // names.
    if (reporter.times.count("BareTableLoop") && reporter.times.count("ListAndReply"))
        std::printf("ratio ListAndReply / BareTableLoop: %.2f (goal <= 2)\n",
            reporter.times["ListAndReply"] / reporter.times["BareTableLoop"]);
    return 0;
}
