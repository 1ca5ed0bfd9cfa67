// Settings that survive, on a lab mouse:
// - the comparison of a device with a wanted state that matches (every region read back and compared),
//   against the bare reads of the same regions through the device library (goal: at most 2x);
// - a switch between two named profiles that differ in three buttons and the lighting, as "ActivateProfile"
//   does it: the devices listed, the profile recorded as wanted, the device compared, the differences written verified, the
//   frame sent (goal: median at most 100 ms), against the bare writes of the same three buttons and frame.
#include "common/ratio_reporter.h"
#include "device_table_layout.h"
#include "devices/devices_handler.h"
#include "keeper/device_diff.h"
#include "session/device_sessions.h"
#include "session/device_store.h"
#include "keeper/keeper.h"
#include "keeper/profile_switcher.h"
#include "platform/fake/fake_active_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

const QString g_library = QStringLiteral(TESSAVINE_APP_DIR "/libUsbInterface.so");
const QString g_key = QStringLiteral("TSV-MOUSE-B100");
std::unique_ptr<DeviceSessions> g_sessions;
DeviceStore* g_store = nullptr;

// A typical wanted state: the 21 button properties of three modes, five DPI stages, the lighting.
WantedState typicalState(int variant)
{
    WantedState state;
    state.identity = { g_key, QStringLiteral("SN-mouse") };
    for (int button = 11; button <= 31; ++button) {
        QByteArray record = QByteArray::fromHex("010100000000000000000001210000");
        if (button <= 13)
            record[12] = char(0x20 + variant); // three buttons differ between the two variants
        state.properties.insert(button, record);
    }
    for (int stage = 43; stage <= 47; ++stage)
        state.properties.insert(stage, QByteArray::fromHex("0110001000"));
    state.recordMemory(0x200, QByteArray(64, '\x04'));
    state.lighting = QByteArray(1024, char(variant ? 0x40 : 0x80));
    return state;
}

void Compare(benchmark::State& state)
{
    Keeper::Services services { g_sessions.get(), nullptr, {} };
    Keeper keeper(services);
    keeper.refreshPresent();
    const WantedState wanted = typicalState(0);
    int stretches = 0;
    for (auto _ : state)
        stretches = int(compareWithDevice(wanted, keeper.reader(), g_key).stretches.size());
    state.counters["differing"] = stretches;
}

void BareReads(benchmark::State& state)
{
    Keeper::Services services { g_sessions.get(), nullptr, {} };
    Keeper keeper(services);
    keeper.refreshPresent();
    const QString path = keeper.present().find(g_key).value(QLatin1String("DevicePath")).toString();
    devices_handler library(g_library);
    const WantedState wanted = typicalState(0);
    for (auto _ : state) {
        for (auto it = wanted.properties.begin(); it != wanted.properties.end(); ++it)
            benchmark::DoNotOptimize(library.readProperty(path, std::uint8_t(it.key())));
        for (auto it = wanted.memory.begin(); it != wanted.memory.end(); ++it)
            benchmark::DoNotOptimize(library.readAddress(path, it.key(), quint32(it.value().size())));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QJsonObject mouse { { QStringLiteral("id"), QStringLiteral("mouse") },
        { QStringLiteral("kind"), QStringLiteral("col02") }, { QStringLiteral("productId"), QStringLiteral("0033") },
        { QStringLiteral("identity"), g_key }, { QStringLiteral("serial"), QStringLiteral("SN-mouse") },
        { QStringLiteral("memorySize"), 16384 } };
    QSaveFile lab(dir.filePath(QStringLiteral("lab.json")));
    lab.open(QIODevice::WriteOnly);
    lab.write(QJsonDocument(QJsonObject { { QStringLiteral("devices"), QJsonArray { mouse } } }).toJson());
    lab.commit();
    qputenv("TESSAVINE_LAB", QFile::encodeName(lab.fileName()));
    g_sessions = std::make_unique<DeviceSessions>(g_library, dir.filePath(QStringLiteral("devices")));
    g_store = &g_sessions->store();

    // The device holds variant 0, so the comparison finds nothing to write.
    g_store->save(typicalState(0));
    {
        Keeper::Services services { g_sessions.get(), nullptr, {} };
        Keeper keeper(services);
        keeper.refreshPresent();
        keeper.reapply(g_key);
    }
    benchmark::RegisterBenchmark("BareReads", BareReads);
    benchmark::RegisterBenchmark("Compare", Compare);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.times.count("BareReads") && reporter.times.count("Compare"))
        std::printf(
            "ratio Compare / BareReads: %.2f (goal <= 2)\n", reporter.times["Compare"] / reporter.times["BareReads"]);

    // Two profiles saved from the two variants; then switches between them, each timed whole.
    Keeper::Services services { g_sessions.get(), nullptr, {} };
    Keeper keeper(services);
    keeper.refreshPresent();
    const DeviceIdentity identity { g_key, QStringLiteral("SN-mouse") };
    ProfileSwitcher switcher(*g_store, keeper, dir.filePath(QStringLiteral("devices/profiles")));
    const char* names[] = { "Desk", "Game" };
    for (int variant = 0; variant < 2; ++variant) {
        QString error;
        g_store->save(typicalState(variant));
        if (keeper.reapply(g_key) < 0 || !switcher.save(g_key, identity, QString::fromLatin1(names[variant]), &error)) {
            std::fprintf(stderr, "cannot save profile %s: %s\n", names[variant], qPrintable(error));
            return 1;
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::vector<double> switches;
    int written = 0;
    for (int i = 0; i < 41; ++i) {
        QElapsedTimer clock;
        clock.start();
        keeper.refreshPresent(); // as the command and the switcher do first
        written = switcher.activate(g_key, identity, QString::fromLatin1(names[i % 2]), nullptr);
        switches.push_back(clock.nsecsElapsed() / 1e6);
    }
    // The baseline: the same three buttons and the frame written bare, nothing compared, verified or recorded.
    const QString path = keeper.present().find(g_key).value(QLatin1String("DevicePath")).toString();
    devices_handler library(g_library);
    std::vector<double> bare;
    for (int i = 0; i < 41; ++i) {
        const WantedState target = typicalState(i % 2);
        QElapsedTimer clock;
        clock.start();
        for (int button = 11; button <= 13; ++button) {
            const QByteArray record = target.properties.value(button);
            library.writeProperty(path, record, std::uint8_t(button), record.size());
        }
        library.notifyRgbDevice(path, target.lighting);
        bare.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("profile switch (3 buttons and the lighting, %d stretches written): median %.2f ms, max %.2f ms "
                "(goal: median <= 100 ms)\n",
        written, median(switches), *std::max_element(switches.begin(), switches.end()));
    std::printf("bare writes of the same: median %.2f ms; ratio profile switch / bare writes: %.2f\n", median(bare),
        median(switches) / median(bare));

    // Switches by the rules as another program comes to the front: what the GUI thread spends on the change
    // (the switch itself runs on the switcher's thread), against the time until the switch has landed.
    QString error;
    const QVector<ProfileBook::Rule> rules { { QStringLiteral("supergame"), g_key, QStringLiteral("Game") },
        { QString(), g_key, QStringLiteral("Desk") } };
    if (!switcher.book().setRules(rules, &error)) {
        std::fprintf(stderr, "cannot set the rules: %s\n", qPrintable(error));
        return 1;
    }
    FakeActiveWindow window;
    window.start();
    switcher.setActiveWindow(&window);
    std::vector<double> onGui, landed;
    for (int i = 0; i < 41; ++i) {
        while (switcher.isSwitching())
            QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        window.activate(i % 2 ? QStringLiteral("editor") : QStringLiteral("supergame"));
        onGui.push_back(clock.nsecsElapsed() / 1e6);
        while (switcher.isSwitching())
            QCoreApplication::processEvents();
        landed.push_back(clock.nsecsElapsed() / 1e6);
    }
    switcher.setActiveWindow(nullptr);
    std::printf("switch by the rules: GUI thread median %.3f ms (max %.3f ms), landed after median %.2f ms; ratio "
                "GUI thread / whole switch: %.4f\n",
        median(onGui), *std::max_element(onGui.begin(), onGui.end()), median(landed), median(onGui) / median(landed));
    g_sessions.reset(); // before the folder goes
    return 0;
}
