// Page -> host -> page round trip of a cheap query through the page bridge,
// against a bare QWebChannel echo object in the same engine and run (goal:
// ratio <= 1.2). Both pages come from the same loopback page server; each
// makes the round trips one after another and times them itself.
// Needs an X display (xvfb-run -a). Usage: bench_browser [round trips]
#include "browser/client_handler.h"
#include "browser/page_server.h"
#include "browser/themepack/theme_pack_writer.h"
#include "engine/webengine/engine_switches.h"
#include "engine/webengine/webengine.h"
#include "engine/webengine/webengine_browser.h"
#include "engine/webengine/webengine_view.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace engine;
using namespace engine::webengine;

namespace {

constexpr int kTimeoutMs = 120000;

class Echo : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString echo(const QString& text) { return text; }
};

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

// Waits in a real event loop: QTest's waits sleep between rounds, which would
// be timed along with the round trips.
bool waitFor(const std::function<bool()>& condition)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, [&loop] { loop.exit(1); });
    poll.start(20);
    return condition() || loop.exec() == 0;
}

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
    evalJs(page, QString("run(%1)").arg(n));
    double elapsed = -1;
    waitFor([&] {
        elapsed = evalJs(page, "window.elapsed").toDouble();
        return elapsed >= 0;
    });
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_browser needs an X display (run under xvfb-run -a)\n");
        return 2;
    }
    const int roundTrips = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const auto bytes
        = writeThemePack({ { "theme/bench/bridge.html", kBridgePage }, { "theme/bench/bare.html", kBarePage } }, {});
    auto pack = std::make_shared<ThemePack>();
    if (!bytes || !pack->loadFromBytes(*bytes, "theme.pak"))
        return 1;
    browser::PageServer server(std::make_shared<browser::ResourceLoader>(pack));
    if (!server.start())
        return 1;
    const bool root = geteuid() == 0;
    registerCustomSchemes();
    prepareEngineEnvironment(root);
    EngineArguments arguments(argc, argv, engineSwitches(browser::pageHost(), server.port(), root));
    QApplication app(arguments.argc(), arguments.argv());

    QTemporaryDir dir;
    BrowserClient client(nullptr);
    browser::ClientHandler handler(&client, dir.path(), nullptr, nullptr);
    WebEngineSettings settings;
    settings.storageFolder = dir.filePath("storage");
    WebEngine engine(&client, &handler, settings);
    WebEngineView view(&engine, nullptr);
    QObject::connect(
        &view, &View::jsMessage, [](const QString&, const QueryCallbackPtr& callback) { callback->success("pong"); });
    view.resize(400, 300);
    view.navigateTo(QUrl("http://app.tessavine.local/local/bench/bridge.html"));
    view.show();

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
    for (int i = 0; i < 5; ++i) {
        bridge.push_back(timeRoundTrips(bridgePage, "true", roundTrips));
        bare.push_back(timeRoundTrips(&barePage, "true", roundTrips));
    }
    std::sort(bridge.begin(), bridge.end());
    std::sort(bare.begin(), bare.end());
    const double bridgeMs = bridge[2], bareMs = bare[2];
    if (bridgeMs < 0 || bareMs < 0) {
        std::fprintf(stderr, "a page did not finish its round trips\n");
        return 1;
    }
    std::printf("round trip, page bridge:   %8.1f us\n", bridgeMs * 1000 / roundTrips);
    std::printf("round trip, bare channel:  %8.1f us\n", bareMs * 1000 / roundTrips);
    std::printf("ratio bridge / bare:       %8.2f  (goal <= 1.2)\n", bridgeMs / bareMs);
    return 0;
}

#include "bench_browser.moc"
