// Page -> host -> page round trip of a cheap query through the page bridge,
// against a bare QWebChannel echo object in the same engine and run (goal:
// ratio <= 1.2). Both pages come from the same loopback page server; each
// makes the round trips one after another and times them itself.
// Then cold start to the first page loaded and idle resident memory (the
// process and its engine helpers) of a client-shaped process against a bare
// QWebEngineView process loading the same page from the same pack (goals:
// 1.2 and 1.3). Needs an X display (xvfb-run -a).
// Usage: bench_browser [round trips]
#include "browser/client_handler.h"
#include "browser/page_server.h"
#include "browser/themepack/theme_pack_writer.h"
#include "common/event_wait.h"
#include "common/process_memory.h"
#include "engine/webengine/engine_switches.h"
#include "engine/webengine/webengine.h"
#include "engine/webengine/webengine_browser.h"
#include "engine/webengine/webengine_view.h"
#include "support/engine_setup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace engine;
using namespace engine::webengine;

namespace {

// Cap on one evalJs wait, the same two minutes waitFor uses by default; a script whose callback
// never comes yields an empty QVariant after it.
constexpr int kTimeoutMs = 120000;

// Host object of the bare baseline: it hands its argument straight back, so a bare round trip pays
// only for the channel's call and reply.
class Echo : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString echo(const QString& text) { return text; }
};

// Each request is sent from the previous one's onSuccess, so the n trips run strictly one after
// another; window.elapsed stays -1 until the last reply has come.
const char* const kBridgePage = R"(<!DOCTYPE html><html><body><script>
function run(n) {
    window.elapsed = -1;
    var start = performance.now(), left = n;
    function next() {
        if (left-- === 0) { window.elapsed = performance.now() - start; return; }
        ClientRequest({ request: '{"FuncName":"ping"}', onSuccess: next });
    }
    next();
}
</script></body></html>)";

// Same loop as the bridge page, over a QWebChannel echo with the same request text; echo stays
// null until the channel's handshake callback runs, which is what the bare ready check waits for.
const char* const kBarePage = R"(<!DOCTYPE html><html><body><script>
var echo = null;
new QWebChannel(qt.webChannelTransport, function (channel) { echo = channel.objects.echo; });
function run(n) {
    window.elapsed = -1;
    var start = performance.now(), left = n;
    function next() {
        if (left-- === 0) { window.elapsed = performance.now() - start; return; }
        echo.echo('{"FuncName":"ping"}', next);
    }
    next();
}
</script></body></html>)";

// Runs script in the page and blocks in a local event loop until its result callback or
// kTimeoutMs, whichever comes first; on timeout the result stays an empty QVariant.
QVariant evalJs(QWebEnginePage* page, const QString& script)
{
    QEventLoop loop;
    QVariant result;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

// True once loadFinished fires within waitFor's two minutes; the connection is made before load so
// a fast finish is not missed, and its success flag is ignored, so a failed load counts too.
bool loaded(QWebEnginePage* page, const QString& url)
{
    bool finished = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [&finished](bool) { finished = true; });
    page->load(QUrl(url));
    return waitFor([&finished] { return finished; });
}

// Milliseconds for n round trips made by the page, or a negative number on timeout.
double timeRoundTrips(QWebEnginePage* page, const QString& readyCheck, int n)
{
    if (!waitFor([&] { return evalJs(page, readyCheck).toBool(); }))
        return -1;
    // run() sets window.elapsed back to -1 before its first request, so the poll below never reads
    // the previous run's figure.
    evalJs(page, QString("run(%1)").arg(n));
    double elapsed = -1;
    // The time is taken inside the page with performance.now, so how long the host's 20 ms polls
    // wait adds nothing to it.
    waitFor([&] {
        elapsed = evalJs(page, "window.elapsed").toDouble();
        return elapsed >= 0;
    });
    return elapsed;
}

struct Startup {
    double ms = -1;
    qint64 residentKiB = -1;
};

// Starts this program in a start-up mode: the time until it reports its page
// loaded, then the resident memory it reports after idling.
Startup measureStartup(const QString& program, const QString& mode)
{
    Startup result;
    QProcess child;
    QByteArray output;
    QElapsedTimer clock;
    // Output is gathered across reads because a line can arrive split; the time is read at the
    // first chunk that completes "loaded", so it covers launch, engine start-up and page load.
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
        output += child.readAllStandardOutput();
        if (result.ms < 0 && output.contains("loaded"))
            result.ms = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    child.start(program, { mode });
    // Waits for both the exit and the "loaded" line; a child that never prints it holds this up to
    // waitFor's two-minute timeout.
    waitFor([&] { return child.state() == QProcess::NotRunning && result.ms >= 0; });
    // The "rss " line is printed just before the child quits, so it may not have come through the
    // signal yet.
    output += child.readAllStandardOutput();
    // Takes the number after "rss " up to the line end: "loaded\nrss 412345\n" gives 412345.
    const int at = output.indexOf("rss ");
    if (at >= 0)
        result.residentKiB = output.mid(at + 4).trimmed().split('\n').value(0).toLongLong();
    return result;
}

// The child side: the client's engine and view, or a bare QWebEngineView, on the same page.
int startupChild(int argc, char** argv, bool client)
{
    // Both modes serve the bridge page under the same URL, so the client and the bare view load
    // the same bytes.
    support::EngineSetup setup(argc, argv, { { "theme/bench/page.html", kBridgePage } });
    if (!setup.isValid())
        return 1;
    QApplication app(setup.argc(), setup.argv());
    const QUrl url("http://app.tessavine.local/local/bench/page.html");

    QTemporaryDir dir;
    BrowserClient browserClient(nullptr);
    browser::ClientHandler handler(&browserClient, dir.path(), nullptr, nullptr);
    std::unique_ptr<WebEngine> engine;
    std::unique_ptr<View> view;
    std::unique_ptr<QWebEngineView> bare;
    QWebEnginePage* page = nullptr;
    // The client path: its engine with storage in the temporary folder and its own view; the page
    // watched below is that view's own browser page.
    if (client) {
        WebEngineSettings settings;
        settings.storageFolder = dir.filePath("storage");
        engine = std::make_unique<WebEngine>(&browserClient, &handler, settings);
        auto* webView = new WebEngineView(engine.get(), nullptr);
        view.reset(webView);
        view->resize(1160, 720);
        view->navigateTo(url);
        page = webView->ownBrowser()->page();
        view->show();
    } else {
        bare = std::make_unique<QWebEngineView>();
        bare->resize(1160, 720);
        bare->load(url);
        page = bare->page();
        bare->show();
    }
    // stdout is a pipe here, so each line is flushed at once, else the parent would see "loaded"
    // only at exit. After three idle seconds the memory of the process and its helpers is printed
    // and the child quits.
    QObject::connect(page, &QWebEnginePage::loadFinished, [] {
        std::printf("loaded\n");
        std::fflush(stdout);
        QTimer::singleShot(3000, [] {
            std::printf("rss %lld\n", static_cast<long long>(treeResidentKiB(QCoreApplication::applicationPid())));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    const int code = app.exec();
    view.reset();
    bare.reset();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_browser needs an X display (run under xvfb-run -a)\n");
        return 2;
    }
    if (argc > 1 && (qstrcmp(argv[1], "--start-client") == 0 || qstrcmp(argv[1], "--start-bare") == 0))
        return startupChild(argc, argv, qstrcmp(argv[1], "--start-client") == 0);
    const int roundTrips = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    support::EngineSetup setup(
        argc, argv, { { "theme/bench/bridge.html", kBridgePage }, { "theme/bench/bare.html", kBarePage } });
    if (!setup.isValid())
        return 1;
    QApplication app(setup.argc(), setup.argv());

    QTemporaryDir dir;
    BrowserClient client(nullptr);
    browser::ClientHandler handler(&client, dir.path(), nullptr, nullptr);
    WebEngineSettings settings;
    settings.storageFolder = dir.filePath("storage");
    WebEngine engine(&client, &handler, settings);
    WebEngineView view(&engine, nullptr);
    // Every bridge query is answered at once with "pong", so the bridge figure holds only the path
    // through the bridge, not any work.
    QObject::connect(
        &view, &View::jsMessage, [](const QString&, const QueryCallbackPtr& callback) { callback->success("pong"); });
    view.resize(400, 300);
    view.navigateTo(QUrl("http://app.tessavine.local/local/bench/bridge.html"));
    view.show();

    // The baseline gets its own profile with qwebchannel.js injected into the main world at
    // document creation, so QWebChannel exists when the bare page's script runs.
    QWebEngineProfile bareProfile;
    QFile channelScript(":/qtwebchannel/qwebchannel.js");
    channelScript.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    bareProfile.scripts()->insert(script);
    QWebEnginePage barePage(&bareProfile);
    QWebChannel channel;
    Echo echo;
    channel.registerObject("echo", &echo);
    barePage.setWebChannel(&channel);
    if (!loaded(&barePage, "http://app.tessavine.local/local/bench/bare.html"))
        return 1;

    QWebEnginePage* bridgePage = view.ownBrowser()->page();
    // Warm both paths, then take the median of several runs each.
    timeRoundTrips(bridgePage, "document.readyState === 'complete'", 100);
    timeRoundTrips(&barePage, "echo !== null", 100);
    std::vector<double> bridge, bare;
    // Runs alternate between the two paths so drift falls on both alike; the warm-up runs already
    // waited for readiness, so the checks here are just "true".
    for (int i = 0; i < 5; ++i) {
        bridge.push_back(timeRoundTrips(bridgePage, "true", roundTrips));
        bare.push_back(timeRoundTrips(&barePage, "true", roundTrips));
    }
    std::sort(bridge.begin(), bridge.end());
    std::sort(bare.begin(), bare.end());
    // Index 2 of five sorted times is the median; a timed-out run is -1 and sorts first, so the
    // median goes negative only when three or more runs failed.
    const double bridgeMs = bridge[2], bareMs = bare[2];
    if (bridgeMs < 0 || bareMs < 0) {
        std::fprintf(stderr, "a page did not finish its round trips\n");
        return 1;
    }
    std::printf("round trip, page bridge:   %8.1f us\n", bridgeMs * 1000 / roundTrips);
    std::printf("round trip, bare channel:  %8.1f us\n", bareMs * 1000 / roundTrips);
    std::printf("ratio bridge / bare:       %8.2f  (goal <= 1.2)\n", bridgeMs / bareMs);

    std::vector<Startup> clientRuns, bareRuns;
    for (int i = 0; i < 3; ++i) {
        clientRuns.push_back(measureStartup(QCoreApplication::applicationFilePath(), "--start-client"));
        bareRuns.push_back(measureStartup(QCoreApplication::applicationFilePath(), "--start-bare"));
    }
    // Takes a pointer to a Startup member so one helper serves both the double time and the qint64
    // memory; with three runs it returns the middle one.
    const auto median = [](std::vector<Startup> runs, auto field) {
        std::vector<double> values;
        for (const Startup& run : runs)
            values.push_back(double(run.*field));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double clientStart = median(clientRuns, &Startup::ms), bareStart = median(bareRuns, &Startup::ms);
    const double clientKiB = median(clientRuns, &Startup::residentKiB),
                 bareKiB = median(bareRuns, &Startup::residentKiB);
    std::printf("start to page loaded, client: %8.0f ms\n", clientStart);
    std::printf("start to page loaded, bare:   %8.0f ms\n", bareStart);
    std::printf("ratio client / bare:          %8.2f  (goal <= 1.2)\n", clientStart / bareStart);
    std::printf("idle resident memory, client: %8.0f KiB\n", clientKiB);
    std::printf("idle resident memory, bare:   %8.0f KiB\n", bareKiB);
    std::printf("ratio client / bare:          %8.2f  (goal <= 1.3)\n", clientKiB / bareKiB);
    return 0;
}

#include "bench_browser.moc"
