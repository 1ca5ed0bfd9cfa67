// The client with its shell and tray against the bare engine, and the client waiting in the tray:
// - cold start to the first page painted on screen: the client (`tessavine`, shell, tray, host) against a bare
//   QWebEngineView process showing the same page (goal: ratio <= 1.2);
// - resident memory of all the client's processes, shown and hidden in the tray after its page was released
//   (goal: hidden <= 60 MiB);
// - showing the hidden client again (the instance channel's "CMD:show;", what a tray click does) to its page
//   painted (goal: median <= 1 s).
// "Painted" is seen on the screen itself: the page is one colour, and the bench grabs the screen's centre.
// Needs an X display: xvfb-run -a -s "-screen 0 1920x1080x24" bench/bench_shell
#include "browser/themepack/theme_pack_writer.h"
#include "common/event_wait.h"
#include "common/process_memory.h"
#include "common/ratio_reporter.h"
#include "support/engine_setup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kTimeoutMs = 120000;
constexpr int kReleaseAfterSeconds = 2;
const QRgb kPageColour = qRgb(0x2e, 0x8b, 0x57);

// One colour, so a paint is plain to see. In the client it hides its window 6 s after it loaded (when the shown
// memory has been read), so the bench can show it again. It touches no page storage, which the bare page cannot
// reach the same way: the first use of localStorage in a new profile delays the first paint (about 150 ms here,
// and about 4 s when the frames went through Mesa's software OpenGL).
const char* const kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#2e8b57"><script>
if (typeof ClientRequest === "function")
    setTimeout(function () { ClientRequest({ request: '{"FuncName":"CloseX"}' }); }, 6000);
</script></body></html>)";

void pause(int ms)
{
    waitFor([] { return false; }, ms, ms);
}

// The centre of the primary screen shows the page's colour.
bool pagePainted()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint centre = screen->geometry().center();
    const QImage image = screen->grabWindow(0, centre.x() - 8, centre.y() - 8, 16, 16).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAbs(qRed(pixel) - qRed(kPageColour)) > 6 || qAbs(qGreen(pixel) - qGreen(kPageColour)) > 6
                || qAbs(qBlue(pixel) - qBlue(kPageColour)) > 6)
                return false;
        }
    }
    return !image.isNull();
}

// The folders of one client or bare run: application folder with the page pack, and private XDG folders.
struct RunFolders {
    QTemporaryDir root;
    bool valid = false;

    RunFolders()
    {
        const std::optional<QByteArray> pack = writeThemePack({ { "theme/tessavine/client.html", kPage } }, {});
        QFile file(root.filePath("app/theme.pak"));
        valid = root.isValid() && pack && QDir().mkpath(root.filePath("app")) && QDir().mkpath(root.filePath("rt"))
            && QFile::setPermissions(root.filePath("rt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            && file.open(QIODevice::WriteOnly) && file.write(*pack) == pack->size();
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", root.filePath("rt"));
        for (const char* name : { "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
            env.insert(name, root.filePath(QString(name).toLower()));
        return env;
    }
    QString appFolder() const { return root.filePath("app"); }
    // Lines of the client's log that contain text.
    int logCount(const QByteArray& text) const
    {
        for (const QString& path :
            { root.filePath("app/app.log"), root.filePath("xdg_state_home/tessavine/app.log") }) {
            QFile log(path);
            if (log.open(QIODevice::ReadOnly))
                return log.readAll().count(text);
        }
        return 0;
    }
};

std::unique_ptr<QProcess> startClient(const RunFolders& folders)
{
    auto client = std::make_unique<QProcess>();
    client->setProcessEnvironment(folders.environment());
    client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client->setStandardOutputFile(QProcess::nullDevice());
    client->start(TESSAVINE_CLIENT,
        { "--app-dir", folders.appFolder(), "--release-page-after", QString::number(kReleaseAfterSeconds) });
    return client;
}

std::unique_ptr<QProcess> startBare(const RunFolders& folders)
{
    auto bare = std::make_unique<QProcess>();
    bare->setProcessEnvironment(folders.environment());
    bare->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bare->setStandardOutputFile(QProcess::nullDevice());
    bare->start(QCoreApplication::applicationFilePath(), { "--bare" });
    return bare;
}

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(10000);
}

// Seconds from the start of a process to its page on screen; negative when it never came.
double startToPaint(const std::function<std::unique_ptr<QProcess>(const RunFolders&)>& start)
{
    RunFolders folders;
    if (!folders.valid || pagePainted())
        return -1;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProcess> process = start(folders);
    const bool painted = waitFor(pagePainted, 5);
    const double seconds = clock.nsecsElapsed() / 1e9;
    stop(*process);
    // The engine's helpers end once their parent is gone; let them, so the next run starts alone.
    pause(500);
    return painted ? seconds : -1;
}

void startBenchmark(benchmark::State& state, bool client)
{
    for (auto _ : state) {
        const double seconds = startToPaint(client ? startClient : startBare);
        if (seconds < 0) {
            state.SkipWithError("the page was not painted");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// One client for the memory figures and the re-shows.
struct HiddenClient {
    RunFolders folders;
    std::unique_ptr<QProcess> process;
    qint64 shownKiB = -1, shownAnonKiB = -1;
    qint64 hiddenKiB = -1, hiddenAnonKiB = -1;
    int shows = 0;
} g_hidden;

bool sendShow(const QString& runtimeFolder)
{
    QLocalSocket socket;
    socket.connectToServer(runtimeFolder + "/tessavine/Global\\{798ec1ad-0301-43e7-8ccf-42c0db11a520}");
    if (!socket.waitForConnected(5000))
        return false;
    socket.write("CMD:show;");
    return socket.waitForBytesWritten(5000);
}

bool startHiddenClient()
{
    HiddenClient& c = g_hidden;
    if (!c.folders.valid)
        return false;
    c.process = startClient(c.folders);
    if (!waitFor(pagePainted, 5))
        return false;
    pause(3000);
    c.shownKiB = treeResidentKiB(c.process->processId());
    c.shownAnonKiB = treeResidentKiB(c.process->processId(), "RssAnon:");
    return true;
}

void reshowBenchmark(benchmark::State& state)
{
    HiddenClient& c = g_hidden;
    if (!c.process && !startHiddenClient()) {
        state.SkipWithError("the client did not paint its page");
        return;
    }
    for (auto _ : state) {
        // Hidden by its page, then released by the client.
        ++c.shows;
        if (!waitFor([&c] { return c.folders.logCount("pages released while hidden") >= c.shows; }, 50)) {
            state.SkipWithError("the client did not release its page");
            return;
        }
        pause(3000);
        if (c.hiddenKiB < 0) {
            c.hiddenKiB = treeResidentKiB(c.process->processId());
            c.hiddenAnonKiB = treeResidentKiB(c.process->processId(), "RssAnon:");
        }
        if (pagePainted() || !sendShow(c.folders.root.filePath("rt"))) {
            state.SkipWithError("the hidden client could not be asked to show");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        if (!waitFor(pagePainted, 5)) {
            state.SkipWithError("the page was not painted again");
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}

// The bare side: the same page in a plain QWebEngineView, centred like the client's window.
int bareChild(int argc, char** argv)
{
    support::EngineSetup setup(argc, argv, { { "theme/tessavine/client.html", kPage } });
    if (!setup.isValid())
        return 1;
    QApplication app(setup.argc(), setup.argv());
    QWebEngineView view;
    view.resize(1160, 720);
    view.move(QGuiApplication::primaryScreen()->geometry().center() - QPoint(580, 360));
    view.load(QUrl("http://app.tessavine.local/local/tessavine/client.html"));
    view.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_shell needs an X display (run under xvfb-run -a)\n");
        return 2;
    }
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return bareChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);

    // A tray host, when there is one, so the client's tray is a real one.
    QProcess tray;
    if (const QString trayer = QStandardPaths::findExecutable("trayer"); !trayer.isEmpty()) {
        tray.start(trayer, { "--edge", "bottom", "--align", "right", "--width", "10" });
        tray.waitForStarted();
    }

    benchmark::RegisterBenchmark("start_to_paint/bare", startBenchmark, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("start_to_paint/client", startBenchmark, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("reshow_to_paint/client", reshowBenchmark)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);

    // The start-up figures first, each process alone; then one client for memory and re-shows.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_hidden.process)
        stop(*g_hidden.process);
    if (tray.state() != QProcess::NotRunning)
        stop(tray);

    // Aggregate names carry the run's settings: "NAME/iterations:1/repeats:5/manual_time_median".
    const auto median = [&reporter](const std::string& name) {
        for (const auto& [key, time] : reporter.times) {
            if (key.rfind(name + "/", 0) == 0 && key.size() > 7 && key.compare(key.size() - 7, 7, "_median") == 0)
                return time;
        }
        return -1.0;
    };
    const double client = median("start_to_paint/client"), bare = median("start_to_paint/bare");
    const double reshow = median("reshow_to_paint/client");
    std::printf("\nstart to page painted, client (shell, tray): %8.0f ms (median of 5)\n", client);
    std::printf("start to page painted, bare QtWebEngine:     %8.0f ms\n", bare);
    std::printf("ratio client / bare:                         %8.2f  (goal <= 1.2)\n", client / bare);
    std::printf("resident memory, all client processes, shown:              %8.1f MiB\n", g_hidden.shownKiB / 1024.0);
    std::printf("resident memory, all client processes, hidden (released): %8.1f MiB  (goal <= 60)\n",
        g_hidden.hiddenKiB / 1024.0);
    std::printf("ratio hidden / shown:                                      %8.2f\n",
        double(g_hidden.hiddenKiB) / double(g_hidden.shownKiB));
    std::printf(
        "  of which private (RssAnon), shown:                        %8.1f MiB\n", g_hidden.shownAnonKiB / 1024.0);
    std::printf(
        "  of which private (RssAnon), hidden:                       %8.1f MiB\n", g_hidden.hiddenAnonKiB / 1024.0);
    std::printf("show again to page painted:                  %8.0f ms (median of 5, goal <= 1000)\n", reshow);
    return client > 0 && bare > 0 && reshow > 0 ? 0 : 1;
}
