// Host-side cost of one page request through router, query bridge, dispatcher
// and reply, against a bare parse and comparison chain of the same length.
#include "engine/headless/headless_browser.h"
#include "engine/headless/headless_engine.h"
#include "engine/headless/headless_view.h"
#include "window/text_commands.h"
#include "window/window.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

const QString kRequest = QStringLiteral("{\"FuncName\":\"goback\"}");

struct Host {
    WindowTextCommands textCommands;
    engine::BrowserClient client { &textCommands };
    engine::headless::HeadlessEngine engine { &client };
    engine::headless::HeadlessViewFactory views { &engine };
    std::unique_ptr<Window> window;
    Host()
    {
        WindowServices services;
        services.client = &client;
        services.views = &views;
        window = std::make_unique<Window>(services);
    }
};

void RequestThroughDispatcher(benchmark::State& state)
{
    Host host;
    const auto page = host.engine.mainBrowser();
    const engine::QueryArgument argument = engine::QueryArgument::forRequest(kRequest);
    int answered = 0;
    const engine::MessageRouter::ResultSink sink = [&answered](const engine::QueryResult&) { ++answered; };
    // Start from an empty event queue, as the event loop leaves it between requests.
    QCoreApplication::sendPostedEvents();
    for (auto _ : state) {
        page->clientRequest(argument, sink);
        QCoreApplication::sendPostedEvents();
    }
    if (answered != int(state.iterations()))
        state.SkipWithError("requests went unanswered");
}

// The same parse and the same number of exact comparisons ("goback" is the 14th name).
void BareParseAndChain(benchmark::State& state)
{
    const QStringList& names = CommandDispatcher::commandNames();
    const int position = names.indexOf(QStringLiteral("goback"));
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(kRequest.toUtf8());
        const QString funcName = document.object().value(QLatin1String("FuncName")).toString();
        int match = -1;
        for (int i = 0; i <= position && match < 0; ++i) {
            if (funcName.compare(names.at(i), Qt::CaseSensitive) == 0)
                match = i;
        }
        QString reply = match >= 0 ? names.at(match) : QString();
        benchmark::DoNotOptimize(reply);
    }
}

BENCHMARK(RequestThroughDispatcher)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BareParseAndChain)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps the medians so the ratio can be printed after the run.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double request = reporter.medians["RequestThroughDispatcher"];
    const double bare = reporter.medians["BareParseAndChain"];
    if (request > 0 && bare > 0)
        std::printf("request median %.0f ns, bare chain median %.0f ns, ratio %.2f\n", request, bare, request / bare);
    return 0;
}
