// The socket hop alone: one request sent by the window's link (HostLink) to a host process over its command socket
// and answered there, against the same request line parsed and dispatched in process, as the host does it when the
// line has arrived. Both sides answer at once with the same handler, so the difference is the hop: writing and
// reading the line on both ends, the two processes' event loops and the answer line back. Each side makes its
// requests one after another; the figures are the medians of 5 alternating rounds. Goal: the hop costs less than
// a tenth of the bare QWebChannel echo of bench_browser (run it beside this one). The floor beside them: a line of
// the same length sent to a second process and back over a bare socket pair with blocking reads and writes, no event
// loop on either side; on a virtual machine whose cores wake each other slowly, that alone can cost more than the goal.
// Usage: bench_host_socket [requests per round]
#include "commands/command_dispatcher.h"
#include "common/event_wait.h"
#include "host/host_link.h"
#include "host/host_server.h"
#include "host/line_protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kLine = QByteArrayLiteral("{\"FuncName\":\"GetLocalConf\",\"Name\":\"bench\"}");

// The one command both sides answer, at once.
void answerAtOnce(CommandDispatcher& dispatcher)
{
    dispatcher.setHandler(
        QStringLiteral("GetLocalConf"), [](const QJsonObject&, const Reply& reply) { reply.success("pong"); });
}

int hostChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandDispatcher dispatcher;
    answerAtOnce(dispatcher);
    host::HostServer server(dispatcher);
    QString error;
    if (argc < 3 || !server.listen(QString::fromLocal8Bit(argv[2]), &error)) {
        std::fprintf(stderr, "the host could not listen: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// Microseconds per request over the socket, each sent when the one before was answered; negative on a failure.
double overSocket(host::HostLink& link, const QJsonObject& request, int count)
{
    QEventLoop loop;
    int answered = 0;
    bool failed = false;
    std::function<void()> next;
    next = [&] {
        link.send(request, Reply::toSink([&](bool ok, const QString& text) {
            if (!ok || text != QLatin1String("pong")) {
                failed = true;
                loop.quit();
            } else if (++answered == count) {
                loop.quit();
            } else {
                next();
            }
        }));
    };
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    next();
    loop.exec();
    const double us = clock.nsecsElapsed() / 1e3 / count;
    return failed || answered != count ? -1 : us;
}

// Microseconds per request parsed and dispatched in this process.
double inProcess(CommandDispatcher& dispatcher, int count)
{
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        const std::optional<host::lines::Request> request = host::lines::parseRequest(kLine);
        if (!request)
            return -1;
        dispatcher.dispatch(request->funcName, request->object, Reply::toSink([&answered](bool ok, const QString&) {
            answered += ok ? 1 : 0;
        }));
    }
    const double us = clock.nsecsElapsed() / 1e3 / count;
    return answered == count ? us : -1;
}

// Microseconds per line sent to a forked echo process over a socket pair and read back; negative on a failure.
// Made before any thread exists, so the fork is plain.
double bareSocketRoundTrip(int count)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return -1;
    const pid_t echo = ::fork();
    if (echo == 0) {
        ::close(ends[0]);
        char buffer[256];
        ssize_t n;
        while ((n = ::read(ends[1], buffer, sizeof buffer)) > 0) {
            if (::write(ends[1], buffer, size_t(n)) != n)
                break;
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    const QByteArray line = kLine + '\n';
    char buffer[256];
    bool ok = echo > 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; ok && i < count; ++i) {
        ok = ::write(ends[0], line.constData(), size_t(line.size())) == line.size();
        for (qint64 got = 0; ok && got < line.size();) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            ok = n > 0;
            got += n;
        }
    }
    const double us = clock.nsecsElapsed() / 1e3 / count;
    ::close(ends[0]);
    if (echo > 0)
        ::waitpid(echo, nullptr, 0);
    return ok ? us : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--host") == 0)
        return hostChild(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    std::vector<double> floor;
    for (int round = 0; round < 5; ++round)
        floor.push_back(bareSocketRoundTrip(count));
    QCoreApplication app(argc, argv);

    QTemporaryDir folder;
    const QString path = host::HostServer::socketPath(folder.filePath("tessavine"));
    QProcess hostProcess;
    hostProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hostProcess.start(QCoreApplication::applicationFilePath(), { "--host", path });
    QByteArray output;
    if (!waitFor([&] {
            output += hostProcess.readAllStandardOutput();
            return output.contains("ready") || hostProcess.state() == QProcess::NotRunning;
        })
        || !output.contains("ready")) {
        std::fprintf(stderr, "the host did not start\n");
        return 1;
    }
    host::HostLink link;
    if (!link.connectTo(path)) {
        std::fprintf(stderr, "no host answered on %s\n", qPrintable(path));
        return 1;
    }
    CommandDispatcher dispatcher;
    answerAtOnce(dispatcher);
    const QJsonObject request = QJsonDocument::fromJson(kLine).object();

    // Warm both, then alternate.
    overSocket(link, request, count / 10 + 1);
    inProcess(dispatcher, count / 10 + 1);
    std::vector<double> socket, local;
    for (int round = 0; round < 5; ++round) {
        socket.push_back(overSocket(link, request, count));
        local.push_back(inProcess(dispatcher, count));
    }
    hostProcess.kill();
    hostProcess.waitForFinished(5000);
    // The link is destroyed only once the host has gone: its socket then has nothing left to report.
    waitFor([&link] { return !link.isConnected(); }, 10, 10000);
    if (*std::min_element(socket.begin(), socket.end()) < 0 || *std::min_element(local.begin(), local.end()) < 0
        || *std::min_element(floor.begin(), floor.end()) < 0) {
        std::fprintf(stderr, "requests went unanswered\n");
        return 1;
    }
    const double overSocketUs = median(socket), inProcessUs = median(local);
    std::printf("request over the host socket:   %8.2f us\n", overSocketUs);
    std::printf("request dispatched in process:  %8.2f us\n", inProcessUs);
    std::printf("ratio socket / in process:      %8.2f\n", overSocketUs / inProcessUs);
    std::printf("the hop (difference):           %8.2f us  (goal: under a tenth of bench_browser's bare echo)\n",
        overSocketUs - inProcessUs);
    std::printf("floor, bare socket round trip:  %8.2f us  (two processes, blocking, no event loop)\n", median(floor));
    std::printf("ratio hop / floor:              %8.2f\n", (overSocketUs - inProcessUs) / median(floor));
    return 0;
}
