// The input path, each figure against a baseline measured in the same run:
// - the game-mode filter loop per unmapped stroke (the map snapshot, the lookup and the write
//   back, with the watchdog and the panic chord) against a bare read -> write loop over the
//   same stroke records (goal <= 1.5x);
// - the XTest virtual device per report against a bare XTestFakeKeyEvent + XFlush, when an X
//   server is there (goal <= 1.3x);
// - the timing of a macro of 100 "DelayTime" 20 steps played through the input lab's device
//   and log: each gap against the jitterDelay the executor asked for (goal: all within 4 ms).
#include "common/ratio_reporter.h"
#include "macros/device_filter.h"
#include "macros/game_mode.h"
#include "macros/game_mode_filter.h"
#include "macros/lab/input_lab_log.h"
#include "macros/lab/lab_virtual_input.h"
#include "macros/lab/script_input_filter.h"
#include "macros/virtual_map.h"
#include "platform/vmulti_reports.h"
#include "platform/linux/steady_macro_clock.h"
#include "platform/linux/xtest_virtual_input.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Per batch: enough that starting the loop (and its watchdog thread) is lost in the noise.
constexpr int StrokeCount = 262144;
constexpr int Repetitions = 7;

// Strokes from memory, written back into memory: the filter's input and output without a
// system behind them, the same for the baseline and the host.
class MemoryFilter : public InputFilter {
public:
    explicit MemoryFilter(std::vector<InputStroke> strokes) : m_in(std::move(strokes)), m_out(OutputRing) { }
    bool available() override { return true; }
    bool open() override { return true; }
    bool receive(InputStroke* stroke) override
    {
        if (m_next == m_in.size())
            return false;
        *stroke = m_in[m_next++];
        return true;
    }
    bool send(const InputStroke& stroke) override
    {
        m_out[m_written++ % OutputRing] = stroke;
        return true;
    }
    void close() override { }
    void releaseNow() override { }
    void rewind() { m_next = 0; }
    size_t written() const { return m_written; }

private:
    static constexpr size_t OutputRing = 1024;
    std::vector<InputStroke> m_in;
    std::vector<InputStroke> m_out;
    size_t m_next = 0;
    size_t m_written = 0;
};

class IdleTarget : public GameModeTarget {
public:
    void startMacroTask(const KeyAssignment&, int) override { }
    void stopMacroOutput() override { }
    void switchMode(int) override { }
};

// Keys, movement and clicks that no map entry names, from two devices.
std::vector<InputStroke> unmappedStrokes()
{
    std::vector<InputStroke> strokes;
    for (int i = 0; i < StrokeCount; ++i) {
        InputStroke stroke;
        if (i % 2 == 0) {
            stroke.device = 1;
            stroke.code = quint16(16 + (i / 2) % 10); // Q .. P
            stroke.state = quint16((i / 2) % 2);
            stroke.hardwareId = QStringLiteral("Xvfb keyboard");
        } else {
            stroke.device = 11;
            stroke.x = i % 7 - 3;
            stroke.y = i % 5 - 2;
            stroke.hardwareId = QStringLiteral("Xvfb mouse");
        }
        strokes.push_back(stroke);
    }
    return strokes;
}

// A map of 40 keys, none of them among the strokes.
QString busyMap()
{
    QString map = QStringLiteral("<map>");
    for (int code = 59; code < 99; ++code)
        map += QStringLiteral("<key scancode=\"%1\" flag=\"0\" type=\"Keyboard\" playtype=\"1\" playcount=\"1\">"
                              "<v value=\"b\"/></key>")
                   .arg(code);
    return map + QStringLiteral("</map>");
}

void BareReadWrite(benchmark::State& state)
{
    MemoryFilter filter(unmappedStrokes());
    // Through the interface, as the host's loop reads and writes its backend: otherwise the compiler inlines this
    // loop's calls, and the baseline would leave out a cost every real loop pays.
    InputFilter* device = &filter;
    benchmark::DoNotOptimize(device);
    for (auto _ : state) {
        filter.rewind();
        InputStroke stroke;
        while (device->receive(&stroke))
            device->send(stroke);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * StrokeCount);
}

void FilterUnmapped(benchmark::State& state)
{
    MemoryFilter filter(unmappedStrokes());
    IdleTarget target;
    VirtualMap map([](const QString& name) { return name == QLatin1String("B") ? QStringLiteral("5") : QString(); });
    if (!map.loadVirtualMap(busyMap())) {
        state.SkipWithError("the map did not load");
        return;
    }
    // The real loop, watchdog and panic chord included.
    DEVICE_FILTER loop(&filter, &map, &target);
    for (auto _ : state) {
        filter.rewind();
        loop.start();
    }
    if (filter.written() != size_t(state.iterations()) * StrokeCount)
        state.SkipWithError("a stroke was not written back");
    state.SetItemsProcessed(int64_t(state.iterations()) * StrokeCount);
}

BENCHMARK(BareReadWrite)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(FilterUnmapped)->Repetitions(Repetitions)->ReportAggregatesOnly(true);

Display* benchDisplay()
{
    static Display* display = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : XOpenDisplay(nullptr);
    return display;
}

constexpr unsigned KeycodeA = 38;

void BareXTestKey(benchmark::State& state)
{
    Display* display = benchDisplay();
    if (!display) {
        state.SkipWithError("no X server");
        return;
    }
    bool down = false;
    for (auto _ : state) {
        down = !down;
        XTestFakeKeyEvent(display, KeycodeA, down ? True : False, CurrentTime);
        XFlush(display);
    }
    if (down)
        XTestFakeKeyEvent(display, KeycodeA, False, CurrentTime);
    XSync(display, False);
}

void XTestBackendReport(benchmark::State& state)
{
    if (!benchDisplay()) {
        state.SkipWithError("no X server");
        return;
    }
    XTestVirtualInput input;
    if (!input.open()) {
        state.SkipWithError("XTest did not open");
        return;
    }
    const QByteArray pressed = vmulti::keyboardReport(0, { 0x04 });
    const QByteArray released = vmulti::keyboardReport(0, {});
    bool down = false;
    for (auto _ : state) {
        down = !down;
        input.sendReport(down ? pressed : released);
    }
    input.close();
    XSync(benchDisplay(), False);
}

BENCHMARK(BareXTestKey)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(XTestBackendReport)->Repetitions(Repetitions)->ReportAggregatesOnly(true);

// The machine's clock, noting each wait the executor asks for.
class RecordingClock : public SteadyMacroClock {
public:
    bool sleepUntil(double deadlineMs, const std::atomic<bool>& cancel) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_waits.push_back(deadlineMs - nowMs());
        }
        return SteadyMacroClock::sleepUntil(deadlineMs, cancel);
    }
    std::vector<double> waits() const
    {
        QMutexLocker lock(&m_mutex);
        return m_waits;
    }

private:
    mutable QMutex m_mutex;
    std::vector<double> m_waits;
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[size_t(p * double(values.size() - 1) + 0.5)];
}

// Plays A (mapped, play type 2) through the lab: the macro alternates a report and a wait of
// "DelayTime" 20, 100 waits in all. Returns false when the run did not complete.
bool macroTiming()
{
    QTemporaryDir dir;
    InputLabLog log;
    QString error;
    if (!log.open(dir.filePath(QStringLiteral("effects.jsonl")), &error))
        return false;
    LabVirtualInput device(&log);
    ScriptInputFilter script(&log);
    if (!script.parse("{\"at\":0,\"device\":1,\"code\":30,\"state\":0}\n{\"at\":5,\"device\":1,\"code\":30,\"state\":1}\n",
            &error))
        return false;
    RecordingClock clock;
    GameMode::Pieces pieces;
    pieces.virtualInput = &device;
    pieces.filter = &script;
    pieces.clock = &clock;
    pieces.lookup = [](const QString& name) { return name == QLatin1String("A") ? QStringLiteral("4") : QString(); };
    GameMode gameMode(pieces);
    gameMode.start();
    QString steps;
    for (int i = 0; i < 50; ++i)
        steps += QStringLiteral(u"键盘按下(a)延迟(20)键盘弹起(a)延迟(20)");
    const QString map = QStringLiteral("<map><key scancode=\"30\" flag=\"0\" type=\"macro\" playtype=\"2\" "
                                       "playcount=\"1\" playdelay=\"0\"><v value=\"%1\"/></key></map>")
                            .arg(steps);
    if (!gameMode.loadVirtualMap(map))
        return false;
    const std::vector<double> before = clock.waits();
    log.startReplay();
    QElapsedTimer timer;
    timer.start();
    while (!gameMode.isSettled() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    gameMode.stop();

    QFile file(dir.filePath(QStringLiteral("effects.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::vector<double> keyboardAt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QByteArray report = QByteArray::fromHex(object.value(QStringLiteral("report")).toString().toLatin1());
        vmulti::KeyboardState keys;
        if (vmulti::readKeyboard(report, &keys))
            keyboardAt.push_back(object.value(QStringLiteral("at")).toDouble());
    }
    std::vector<double> waits = clock.waits();
    waits.erase(waits.begin(), waits.begin() + long(before.size()));
    // The first 101 keyboard reports bracket the 100 waits; the task's end follows them.
    if (waits.size() < 100 || keyboardAt.size() < 101) {
        std::printf("macro timing: incomplete run (%zu waits, %zu keyboard reports)\n", waits.size(), keyboardAt.size());
        return false;
    }
    std::vector<double> errors;
    std::vector<double> asked;
    int within = 0;
    for (int i = 0; i < 100; ++i) {
        const double gap = keyboardAt[size_t(i) + 1] - keyboardAt[size_t(i)];
        const double late = gap - waits[size_t(i)];
        errors.push_back(late);
        asked.push_back(waits[size_t(i)]);
        if (std::abs(late) <= 4.0)
            ++within;
    }
    std::printf("macro timing, 100 waits of DelayTime 20: asked %.1f..%.1f ms (jitterDelay); gap - asked: "
                "min %+.2f, median %+.2f, p95 %+.2f, max %+.2f ms; %d of 100 within 4 ms (goal: 100)\n",
        percentile(asked, 0), percentile(asked, 1), percentile(errors, 0), percentile(errors, 0.5),
        percentile(errors, 0.95), percentile(errors, 1), within);
    return true;
}

std::string medianName(const std::string& name)
{
    return name + "/repeats:" + std::to_string(Repetitions) + "_median";
}

double median(RatioReporter& reporter, const std::string& name)
{
    return reporter.times[medianName(name)];
}

double medianCpu(RatioReporter& reporter, const std::string& name)
{
    return reporter.cpuTimes[medianName(name)];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double bare = median(reporter, "BareReadWrite");
    const double filter = median(reporter, "FilterUnmapped");
    if (bare > 0 && filter > 0) {
        // Times are per batch of StrokeCount strokes, in the reporter's unit (ns by default).
        // Wall clock and CPU time: on a busy machine the wall clock also counts time the loop waited for a core.
        const double filterCpu = medianCpu(reporter, "FilterUnmapped");
        const double bareCpu = medianCpu(reporter, "BareReadWrite");
        std::printf("filter per unmapped stroke: median %.4f us (CPU %.4f us), bare read->write %.4f us (CPU %.4f us), "
                    "ratio %.2f (CPU %.2f) (goal <= 1.5)\n",
            filter / StrokeCount / 1000.0, filterCpu / StrokeCount / 1000.0, bare / StrokeCount / 1000.0,
            bareCpu / StrokeCount / 1000.0, filter / bare, filterCpu / bareCpu);
    }
    const double bareXTest = median(reporter, "BareXTestKey");
    const double backend = median(reporter, "XTestBackendReport");
    if (bareXTest > 0 && backend > 0) {
        std::printf("XTest per report: median %.2f us, bare XTestFakeKeyEvent + XFlush %.2f us, ratio %.2f "
                    "(goal <= 1.3)\n",
            backend / 1000.0, bareXTest / 1000.0, backend / bareXTest);
    } else {
        std::printf("XTest: no X server, not measured (run under xvfb-run)\n");
    }
    macroTiming();
    return 0;
}
