// Memory of the client waiting hidden in the tray, against two bare programs measured in the same run:
// - the client (`tessavine -autostart`, on a private copy of the bundled lab, private XDG folders, its own page pack)
//   once it is hidden in the tray with its page released: the log says "pages released while hidden", or no process
//   of the client maps the browser engine any more (a host that keeps its window apart has ended or never started
//   that window);
// - a bare Qt widgets program with a tray icon and nothing else (bench_memory_tray, which links no browser engine);
// - a bare QWebEngineView showing the client's start page from the same page pack, once loaded.
// Each program's figures are read once its memory has settled (three readings in a row within 1 %), from
// /proc/PID/smaps_rollup of every process that descends from the one started: RSS, PSS and private
// (Private_Clean + Private_Dirty), per process and summed. Run by hand, not by ctest (see bench/README.md):
//   xvfb-run -a -s "-noreset -screen 0 1920x1080x24" build/bench/bench_memory [--runs N] [--release-after SECONDS]
#include "common/event_wait.h"
#include "common/process_tree.h"
#include "support/engine_setup.h"
#include "support/lab_copy.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kTimeoutMs = 180000;
const char* const kStartPage = "tessavine/client.html";

QString appFolder()
{
    return QFileInfo(QString::fromUtf8(TESSAVINE_CLIENT)).absolutePath();
}

// Private folders of one run: the application folder with the client's pack, the XDG folders, a lab copy.
struct RunFolders {
    QTemporaryDir root;
    support::LabCopy lab;
    bool valid = false;

    RunFolders()
    {
        valid = root.isValid() && lab.isValid() && QDir().mkpath(root.filePath("app"))
            && QDir().mkpath(root.filePath("rt"))
            && QFile::setPermissions(root.filePath("rt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* name : { "theme.pak", "theme.dat" })
            valid = valid && QFile::copy(appFolder() + "/" + name, root.filePath(QString("app/") + name));
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", root.filePath("rt"));
        for (const char* name : { "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
            env.insert(name, root.filePath(QString(name).toLower()));
        return env;
    }
    bool logContains(const QByteArray& text) const
    {
        for (const QString& path :
            { root.filePath("app/app.log"), root.filePath("xdg_state_home/tessavine/app.log") }) {
            QFile log(path);
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains(text))
                return true;
        }
        return false;
    }
    // The client's instance channel is up: it has started far enough to be reached.
    bool instanceChannelUp() const
    {
        return !QDir(root.filePath("rt/tessavine")).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty();
    }
};

struct Reading {
    QString name;
    QVector<ProcessMemory> processes;
    qint64 rss() const { return sum(&ProcessMemory::rssKiB); }
    qint64 pss() const { return sum(&ProcessMemory::pssKiB); }
    qint64 privateKiB() const { return sum(&ProcessMemory::privateKiB); }
    bool valid() const { return !processes.isEmpty(); }

private:
    qint64 sum(qint64 ProcessMemory::*field) const
    {
        qint64 total = 0;
        for (const ProcessMemory& p : processes)
            total += p.*field;
        return total;
    }
};

// Reads the tree until three readings in a row are within 1 % of each other (the last one counts).
Reading settledReading(const QString& name, qint64 root)
{
    Reading reading { name, {} };
    QVector<qint64> totals;
    waitFor(
        [&] {
            reading.processes = treeMemory(root);
            qint64 total = reading.rss();
            totals.append(total);
            if (total <= 0 || totals.size() < 3)
                return false;
            const auto [low, high] = std::minmax_element(totals.end() - 3, totals.end());
            return *high - *low <= *high / 100;
        },
        500, 60000);
    return reading;
}

void stop(QProcess& process)
{
    const QVector<qint64> tree = processTree(process.processId());
    process.kill();
    process.waitForFinished(10000);
    // The engine's helpers end once their parent is gone; the next program starts alone.
    waitFor([&tree] { return !anyAlive(tree); }, 100, 30000);
}

std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments, const RunFolders& folders)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(folders.environment());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    return process;
}

Reading measureClient(int releaseAfter)
{
    RunFolders folders;
    if (!folders.valid)
        return {};
    std::unique_ptr<QProcess> client = start(TESSAVINE_CLIENT,
        { "-autostart", "--app-dir", folders.root.filePath("app"), "--lab", folders.lab.lab(), "--release-page-after",
            QString::number(releaseAfter) },
        folders);
    const qint64 pid = client->processId();
    const bool hidden = waitFor([&] {
        if (folders.logContains("pages released while hidden"))
            return true;
        // A host that keeps the engine in a window process of its own: up, and no process maps the engine.
        return folders.instanceChannelUp() && !treeMapsLibrary(pid, "libQt5WebEngineCore");
    }, 100, kTimeoutMs);
    Reading reading = hidden ? settledReading("client", pid) : Reading {};
    if (!hidden)
        std::fprintf(stderr, "the client did not reach the hidden state with its page released\n");
    stop(*client);
    return reading;
}

// A bare program (with its arguments); measured once it printed "ready".
Reading measureBare(const QString& name, const QString& program, const QStringList& arguments)
{
    RunFolders folders;
    if (!folders.valid)
        return {};
    std::unique_ptr<QProcess> bare = start(program, arguments, folders);
    QByteArray output;
    const bool ready = waitFor([&] {
        output += bare->readAllStandardOutput();
        return output.contains("ready");
    }, 100, kTimeoutMs);
    Reading reading = ready ? settledReading(name, bare->processId()) : Reading {};
    stop(*bare);
    return reading;
}

int bareView(int argc, char** argv)
{
    support::EngineSetup setup(argc, argv, support::PackFile { appFolder() + "/theme.pak" });
    if (!setup.isValid())
        return 1;
    QApplication app(setup.argc(), setup.argv());
    QWebEngineView view;
    view.resize(1160, 720);
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, [](bool) {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    view.load(support::pageUrl(QString::fromUtf8(kStartPage)));
    view.show();
    return app.exec();
}

double mib(qint64 kib)
{
    return kib / 1024.0;
}

void printReading(const Reading& reading)
{
    std::printf("  %-12s RSS %7.1f MiB   PSS %7.1f MiB   private %7.1f MiB   (%d processes)\n",
        qPrintable(reading.name), mib(reading.rss()), mib(reading.pss()), mib(reading.privateKiB()),
        int(reading.processes.size()));
    for (const ProcessMemory& p : reading.processes)
        std::printf("      %-7lld %-28s RSS %7.1f   PSS %7.1f   private %7.1f\n", static_cast<long long>(p.pid),
            qPrintable(p.name), mib(p.rssKiB), mib(p.pssKiB), mib(p.privateKiB));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_memory needs an X display (run under xvfb-run -a)\n");
        return 2;
    }
    if (argc > 1 && qstrcmp(argv[1], "--bare-view") == 0)
        return bareView(argc, argv);
    int runs = 3, releaseAfter = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--runs") == 0)
            runs = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--release-after") == 0)
            releaseAfter = std::max(1, atoi(argv[i + 1]));
    }
    // The lab copies come from the build's folder, beside the client.
    if (qEnvironmentVariableIsEmpty("TESSAVINE_BIN_DIR"))
        qputenv("TESSAVINE_BIN_DIR", QFile::encodeName(appFolder()));
    QApplication app(argc, argv);

    // A tray host, when there is one, so every tray icon is a real one.
    QProcess tray;
    if (const QString trayer = QStandardPaths::findExecutable("trayer"); !trayer.isEmpty()) {
        tray.start(trayer, { "--edge", "bottom", "--align", "right", "--width", "10" });
        tray.waitForStarted();
        waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 100, 10000);
    }

    std::vector<double> clientRss, clientPss, clientPrivate, hostRss, trayRss, trayPss, trayPrivate, viewRss,
        viewPss, viewPrivate;
    bool complete = true;
    for (int run = 1; run <= runs; ++run) {
        const Reading client = measureClient(releaseAfter);
        const Reading bareTrayReading
            = measureBare("bare tray", QCoreApplication::applicationDirPath() + "/bench_memory_tray", {});
        const Reading bareViewReading
            = measureBare("bare view", QCoreApplication::applicationFilePath(), { "--bare-view" });
        std::printf("run %d\n", run);
        for (const Reading* reading : { &client, &bareTrayReading, &bareViewReading }) {
            if (reading->valid())
                printReading(*reading);
        }
        if (!client.valid() || !bareTrayReading.valid() || !bareViewReading.valid()) {
            complete = false;
            continue;
        }
        clientRss.push_back(mib(client.rss()));
        clientPss.push_back(mib(client.pss()));
        clientPrivate.push_back(mib(client.privateKiB()));
        hostRss.push_back(mib(client.processes.first().rssKiB));
        trayRss.push_back(mib(bareTrayReading.rss()));
        trayPss.push_back(mib(bareTrayReading.pss()));
        trayPrivate.push_back(mib(bareTrayReading.privateKiB()));
        viewRss.push_back(mib(bareViewReading.rss()));
        viewPss.push_back(mib(bareViewReading.pss()));
        viewPrivate.push_back(mib(bareViewReading.privateKiB()));
        std::printf("  client / bare tray: RSS %.2f  PSS %.2f  private %.2f;  client / bare view: RSS %.2f  PSS "
                    "%.2f  private %.2f\n",
            client.rss() / double(bareTrayReading.rss()), client.pss() / double(bareTrayReading.pss()),
            client.privateKiB() / double(bareTrayReading.privateKiB()), client.rss() / double(bareViewReading.rss()),
            client.pss() / double(bareViewReading.pss()), client.privateKiB() / double(bareViewReading.privateKiB()));
        std::fflush(stdout);
    }
    if (tray.state() != QProcess::NotRunning) {
        tray.kill();
        tray.waitForFinished(5000);
    }
    if (!clientRss.empty()) {
        std::printf("\nmedians of %d runs (MiB)        RSS      PSS  private\n", int(clientRss.size()));
        std::printf("client, hidden, all processes %8.1f %8.1f %8.1f   (goal: RSS <= 60)\n", median(clientRss),
            median(clientPss), median(clientPrivate));
        std::printf("client, first process alone   %8.1f                     (goal: RSS <= 40)\n",
            median(hostRss));
        std::printf("bare tray program             %8.1f %8.1f %8.1f\n", median(trayRss), median(trayPss),
            median(trayPrivate));
        std::printf("bare QWebEngineView           %8.1f %8.1f %8.1f\n", median(viewRss), median(viewPss),
            median(viewPrivate));
    }
    return complete ? 0 : 1;
}
