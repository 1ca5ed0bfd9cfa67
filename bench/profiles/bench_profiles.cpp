// Lighting frames and button assignments, each reported as a ratio to a
// baseline measured in the same run:
// - lighting: page request parse + cleaning + frame encoding, against the JSON
//   parse of the same request plus a 1024-byte memcpy;
// - assignment: the GUI thread's share of one CustomButton (queue it, keep the
//   reply), against a bare queued call to an object on another thread;
// - burst: 1,000 CustomButton requests answered in order, against 1,000 bare
//   queued round trips to another thread.
#include "common/ratio_reporter.h"
#include "devices/device_operations.h"
#include "platform/fake/fake_notifier.h"
#include "profiles/device_data_handler.h"
#include "profiles/key_lighting.h"
#include "profiles/profile_commands.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <string>

namespace {

// Every device write succeeds at once and touches no hardware, so the CustomButton benchmarks time
// encoding, queueing and answering rather than device I/O.
class NullDeviceOperations : public DeviceOperations {
public:
    bool ResetDevice(const QString&) override { return true; }
    bool ResetButtonData(const QString&) override { return true; }
    bool IsRegionBlank(const QString&, const QString&, const QString&) override { return true; }
    bool ClearRegion(const QString&, const QString&, const QString&) override { return true; }
    bool WriteRegion(const QString&, const QString&, const QString&, const QString&) override { return true; }
    bool WriteProperty(const QString&, const QString&, const QString&, const QString&) override { return true; }
    bool WriteDeviceProperty(const QString&, const QString&, const QString&, const QString&) override { return true; }
    bool NotifyRgb(const QString&, const QByteArray&) override { return true; }
};

// A full keyboard's request as the page sends it: every key of the matrix in a colour.
QByteArray lightingRequest()
{
    QJsonArray items;
    int n = 0;
    // Keys with an empty name are skipped, and n counts only named keys, so colours follow the
    // named keys in order. The colour is 0x10203 times n, masked to 24 bits and written as six
    // zero-padded hex digits: n = 1 gives "#010203", n = 2 gives "#020406".
    for (const QString& name : lighting::keyNames()) {
        if (!name.isEmpty())
            items.append(
                QString(name + QStringLiteral("#%1").arg(0x10203 * (++n) & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
    }
    QJsonObject request;
    request.insert(QStringLiteral("FuncName"), QStringLiteral("NotifyRGBDevice"));
    request.insert(QStringLiteral("Version"), QStringLiteral("kb"));
    // Data holds the items array as compact JSON text inside the outer object, so every benchmark
    // first parses the outer request and then works on that string.
    request.insert(QStringLiteral("Data"), QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

// Timing the same outer parse plus one frame-sized copy means the ratios measure only what
// cleaning and encoding add on top.
void BM_LightingBaseline(benchmark::State& state)
{
    const QByteArray request = lightingRequest();
    // The source is zeroed so the copy reads defined bytes; DoNotOptimize and ClobberMemory below
    // keep the compiler from dropping the copy.
    char source[lighting::kFrameSize] = {};
    char target[lighting::kFrameSize];
    for (auto _ : state) {
        const QString data = QJsonDocument::fromJson(request).object().value(QStringLiteral("Data")).toString();
        benchmark::DoNotOptimize(data.size());
        std::memcpy(target, source, sizeof target);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}

void BM_LightingRequest(benchmark::State& state)
{
    const QByteArray request = lightingRequest();
    // One KeyLighting is built outside the loop and reused, so each iteration times applyJoined on
    // an existing frame, not its construction.
    KeyLighting frame;
    for (auto _ : state) {
        const QString data = QJsonDocument::fromJson(request).object().value(QStringLiteral("Data")).toString();
        const QString items = ProfileCommands::cleanLightingData(data);
        benchmark::DoNotOptimize(frame.applyJoined(items).constData());
        benchmark::ClobberMemory();
    }
}

// The frame encoding alone, items already split.
void BM_LightingEncodeOnly(benchmark::State& state)
{
    // Parsing and cleaning happen once before the loop, so only applyJoined is timed here.
    const QString data = QJsonDocument::fromJson(lightingRequest()).object().value(QStringLiteral("Data")).toString();
    const QString items = ProfileCommands::cleanLightingData(data);
    KeyLighting frame;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.applyJoined(items).constData());
        benchmark::ClobberMemory();
    }
}

// The slot only sums the nine sizes, so the baseline's receiving side does almost nothing and the
// time is mostly packing and posting the queued call.
class Sink : public QObject {
    Q_OBJECT
public slots:
    void take(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
        const QString& f, const QString& g, const QString& h, const QString& i)
    {
        benchmark::DoNotOptimize(
            a.size() + b.size() + c.size() + d.size() + e.size() + f.size() + g.size() + h.size() + i.size());
    }
};

// Answers every call at once, as an encoder that did no work would.
class Echo : public QObject {
    Q_OBJECT
public slots:
    void take(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
        const QString& f, const QString& g, const QString& h, const QString& i)
    {
        // The concatenation gives the slot a small amount of work, and done always carries true
        // when any argument is non-empty.
        emit done(!QString(a + b + c + d + e + f + g + h + i).isEmpty());
    }
signals:
    void done(bool ok);
};

class Source : public QObject {
    Q_OBJECT
signals:
    void send(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
        const QString& f, const QString& g, const QString& h, const QString& i);
};

// Nine string members, the same nine the Source signal carries, so both assignment paths start
// from identical data.
QJsonObject assignmentRequest()
{
    QJsonObject request;
    const char* const members[][2]
        = { { "Version", "mouse" }, { "Mode", "1" }, { "TaskIndex", "16" }, { "Task", "DPI+" }, { "TaskType", "MOUSE" },
              { "PlayCount", "1" }, { "PlayDelay", "0" }, { "PlayType", "1" }, { "PointTo", "right" } };
    for (const auto& member : members)
        request.insert(QLatin1String(member[0]), QString::fromLatin1(member[1]));
    return request;
}

void BM_AssignmentBaseline(benchmark::State& state)
{
    QThread thread;
    Sink sink;
    Source source;
    // The sink moves to the worker thread before it starts, so the queued take runs there and
    // never on the timing thread.
    sink.moveToThread(&thread);
    QObject::connect(&source, &Source::send, &sink, &Sink::take, Qt::QueuedConnection);
    thread.start();
    const QJsonObject request = assignmentRequest();
    const auto text = [&request](const char* name) { return request.value(QLatin1String(name)).toString(); };
    // Each iteration only emits; delivery happens on the worker, so what is timed is the emitting
    // thread's share of one queued call.
    for (auto _ : state) {
        emit source.send(text("Version"), text("TaskIndex"), text("Mode"), text("Task"), text("TaskType"),
            text("PlayCount"), text("PlayDelay"), text("PlayType"), text("PointTo"));
    }
    // quit and wait stop the worker before sink and thread go out of scope in reverse order of
    // declaration.
    thread.quit();
    thread.wait();
}

void BM_AssignmentCustomButton(benchmark::State& state)
{
    NullDeviceOperations operations;
    FakeNotifier notifier;
    // handler and commands sit in an inner block, so they are destroyed after quit and wait have
    // returned, while the thread declared outside still exists.
    QThread thread;
    {
        device_data_handler handler(&thread, operations);
        handler.loadFunctionMap(QStringLiteral(":/drive/D2.0"));
        ProfileCommands commands(handler, notifier);
        const QJsonObject request = assignmentRequest();
        for (auto _ : state)
            commands.CustomButton(request, [](bool, const QString&) {});
        thread.quit();
        thread.wait();
    }
}

constexpr int kBurst = 1000;

// A burst of calls through a bare queued round trip, until every answer is back.
void BM_BurstBaseline(benchmark::State& state)
{
    QThread thread;
    Echo echo;
    Source source;
    echo.moveToThread(&thread);
    // done is queued back to the source's thread, so answered only grows while this thread
    // processes events.
    int answered = 0;
    QObject::connect(&source, &Source::send, &echo, &Echo::take, Qt::QueuedConnection);
    QObject::connect(
        &echo, &Echo::done, &source, [&answered](bool) { ++answered; }, Qt::QueuedConnection);
    thread.start();
    const QJsonObject request = assignmentRequest();
    const auto text = [&request](const char* name) { return request.value(QLatin1String(name)).toString(); };
    for (auto _ : state) {
        // The count is reset each iteration so every burst waits for its own 1000 answers.
        answered = 0;
        for (int i = 0; i < kBurst; ++i)
            emit source.send(text("Version"), text("TaskIndex"), text("Mode"), text("Task"), text("TaskType"),
                text("PlayCount"), text("PlayDelay"), text("PlayType"), text("PointTo"));
        // Spinning the event loop here delivers the queued done signals; without it answered never
        // reaches kBurst and the loop never ends.
        while (answered < kBurst)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    thread.quit();
    thread.wait();
}

// The same burst as CustomButton requests: encoded, written (to a null device) and answered in order.
void BM_BurstCustomButton(benchmark::State& state)
{
    NullDeviceOperations operations;
    FakeNotifier notifier;
    QThread thread;
    {
        device_data_handler handler(&thread, operations);
        handler.loadFunctionMap(QStringLiteral(":/drive/D2.0"));
        ProfileCommands commands(handler, notifier);
        const QJsonObject request = assignmentRequest();
        for (auto _ : state) {
            int answered = 0;
            bool inOrder = true;
            for (int i = 0; i < kBurst; ++i)
                commands.CustomButton(request, [&answered, &inOrder, i](bool, const QString&) {
                    // Callback i must run when exactly i answers came before it: if callback 2 ran
                    // before callback 1, answered would be 1 at i = 2 and inOrder would turn
                    // false.
                    inOrder = inOrder && answered == i;
                    ++answered;
                });
            while (answered < kBurst)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            // A wrong order fails the benchmark instead of reporting a time for a broken sequence.
            if (!inOrder)
                state.SkipWithError("answers out of order");
        }
        thread.quit();
        thread.wait();
    }
}

// Collects each run's time per iteration so the ratios can be printed after the table.
} // namespace

BENCHMARK(BM_LightingBaseline);
BENCHMARK(BM_LightingRequest);
BENCHMARK(BM_LightingEncodeOnly);
// A fixed count: the results queue up on the GUI thread, which this loop never drains.
BENCHMARK(BM_AssignmentBaseline)->Iterations(20000);
BENCHMARK(BM_AssignmentCustomButton)->Iterations(20000);
// One iteration covers 1000 round trips, so milliseconds keep the figures readable.
BENCHMARK(BM_BurstBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstCustomButton)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The application object comes first because queued connections and processEvents in the
    // benchmarks need it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The reporter records each benchmark's real and CPU time and unit by name, which the ratio
    // lambda looks up after the run.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&reporter](const char* measured, const char* baseline) {
        const auto m = reporter.times.find(measured);
        const auto b = reporter.times.find(baseline);
        // A missing name or a non-positive baseline time prints nothing rather than dividing by
        // zero.
        if (m == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            return;
        const double mCpu = reporter.cpuTimes[measured];
        const double bCpu = reporter.cpuTimes[baseline];
        // The CPU ratio falls back to 0 when the baseline CPU time is not positive; the difference
        // is given in the measured benchmark's unit.
        std::printf("%s / %s = %.2f real, %.2f cpu (%+.1f %s cpu per call over the baseline)\n", measured, baseline,
            m->second / b->second, bCpu > 0 ? mCpu / bCpu : 0.0, mCpu - bCpu, reporter.units[measured].c_str());
    };
    ratio("BM_LightingRequest", "BM_LightingBaseline");
    ratio("BM_LightingEncodeOnly", "BM_LightingBaseline");
    // Setting Iterations(20000) adds "/iterations:20000" to the reported names, so the lookups
    // must use the full names.
    ratio("BM_AssignmentCustomButton/iterations:20000", "BM_AssignmentBaseline/iterations:20000");
    ratio("BM_BurstCustomButton", "BM_BurstBaseline");
    benchmark::Shutdown();
    return 0;
}

#include "bench_profiles.moc"
