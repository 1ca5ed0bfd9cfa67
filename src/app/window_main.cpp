// The window process: the pages in the browser engine, started by the running
// host when its window must show. The page commands the window does not answer
// itself go to the host through its command socket; the host's events come back
// the same way. The process ends once its window has been hidden a while, and
// with the host.
#include "app/app_options.h"
#include "app/application.h"
#include "app/crash/crash_handler.h"
#include "app/paths.h"
#include "app/platform_backends.h"
#include "audio/audio_data.h"
#include "browser/client_handler.h"
#include "browser/page_server.h"
#include "browser/resource_loader.h"
#include "engine/browser_client.h"
#include "engine/log.h"
#include "engine/webengine/engine_switches.h"
#include "engine/webengine/webengine.h"
#include "engine/webengine/webengine_view.h"
#include "host/host_link.h"
#include "platform/keyboard_layout.h"
#include "platform/linux/x11_display.h"
#include "platform/url_opener.h"
#include "window/idle_page_release.h"
#include "window/shell/system_tray.h"
#include "window/text_commands.h"
#include "window/window.h"

#include <QEvent>
#include <QScopeGuard>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The window manager's close: the window hides to the host's tray and the host hears of it, or, with no tray to
// bring it back, the client quits.
class CloseToTray : public QObject {
public:
    CloseToTray(Window* window, std::function<void()> hidden)
        : m_window(window)
        , m_hidden(std::move(hidden))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != QEvent::Close)
            return false;
        event->ignore();
        if (SystemTray::hostAvailable()) {
            m_window->hide();
            m_hidden();
        } else {
            m_window->oncloseApp();
        }
        return true;
    }

private:
    Window* m_window;
    std::function<void()> m_hidden;
};

} // namespace

int main(int argc, char** argv)
{
    enableX11Threads();
    const QStringList arguments = commandLine(argc, argv);
    const AppOptions options = parseAppOptions(arguments);
    if (!options.errors.isEmpty() || options.hostSocket.isEmpty()) {
        for (const QString& error : options.errors)
            std::fprintf(stderr, "tessavine-window: %s\n", qPrintable(error));
        std::fprintf(stderr, "tessavine-window: the window of tessavine; the running client starts it with "
                             "--host-socket PATH. Start tessavine instead.\n");
        return 2;
    }
    const Paths paths = currentPaths(options.appDir);

    // The page server is bound and the engine switches and custom scheme are settled before the application
    // object exists, as the engine reads them only then.
    const bool root = geteuid() == 0;
    auto pack = std::make_shared<ThemePack>();
    if (!pack->load(paths.pagePack()))
        std::fprintf(stderr, "tessavine-window: no usable page pack %s\n", qPrintable(paths.pagePack()));
    browser::PageServer pageServer(std::make_shared<browser::ResourceLoader>(pack));
    if (!pageServer.start())
        std::fprintf(stderr, "tessavine-window: the page server could not listen on 127.0.0.1\n");
    engine::webengine::registerCustomSchemes();
    engine::webengine::prepareEngineEnvironment(root);
    engine::webengine::EngineArguments engineArguments(
        argc, argv, engine::webengine::engineSwitches(browser::pageHost(), pageServer.port(), root));

    Application app(engineArguments.argc(), engineArguments.argv());
    engine::Log log(paths.logFile());
    engine::forwardWarningsTo(&log);
    const auto stopForwarding = qScopeGuard([] { engine::forwardWarningsTo(nullptr); });
    CrashHandler crashHandler;
    crashHandler.install(CrashHandler::defaultDumpFolder(), CrashHandler::defaultReporter(paths.libraryFolder), &log);

    host::HostLink link;
    if (!link.connectTo(options.hostSocket)) {
        TESSAVINE_LOG_INFO(log, QStringLiteral("window: no host answers at %1").arg(options.hostSocket));
        std::fprintf(stderr, "tessavine-window: no host answers at %s\n", qPrintable(options.hostSocket));
        return 1;
    }

    WindowTextCommands textCommands;
    engine::BrowserClient client(&textCommands);
    if (!options.url.isEmpty())
        client.setStartupUrl(options.url);
    const PlatformBackends::WindowPieces pieces = PlatformBackends::makeWindowPieces();
    browser::ClientHandler clientHandler(&client, paths.appFolder, &log, pieces.urlOpener.get());
    engine::webengine::WebEngineSettings settings;
    settings.storageFolder = paths.cacheFolder;
    settings.mouseCursorChangeDisabled = options.mouseCursorChangeDisabled;
    settings.hostSchemes.append(QByteArrayLiteral("tessavine"));
    engine::webengine::WebEngine webEngine(&client, &clientHandler, settings);
    engine::webengine::WebEngineViewFactory views(&webEngine);

    WindowServices services;
    services.client = &client;
    services.views = &views;
    services.keyboard = pieces.keyboard.get();
    services.appFolder = paths.appFolder;
    // The host unpacked the profile package already.
    Window window(services);
    link.forwardToHost(window.dispatcher());

    // What the host does that keeps pages running while hidden: music lighting, a firmware update.
    bool musicPlaying = false;
    bool updatingFirmware = false;
    QObject::connect(&link, &host::HostLink::hostEvent, &window, [&](const QString& name, const QVariantList& args) {
        if (name == QLatin1String("HostShowWindow")) {
            window.showAndRaise();
        } else if (name == QLatin1String("HostBusy")) {
            musicPlaying = args.value(0).toBool();
            updatingFirmware = args.value(1).toBool();
        } else {
            window.onHostEvent(name, args);
        }
    });
    QObject::connect(&link, &host::HostLink::hostEnded, &app, [] { QCoreApplication::exit(0); });
    // The changed profile files are the host's to write (when the window hides, and before quitting).
    QObject::connect(&window, &Window::writeModifiedFiles, &link,
        [&link] { link.send(QJsonObject { { QStringLiteral("FuncName"), QStringLiteral("savexml") } }); });
    // Quitting is the host's: it writes what is left and ends, and this window with it.
    QObject::connect(&window, &Window::quitRequested, &link,
        [&link] { link.send(QJsonObject { { QStringLiteral("FuncName"), QStringLiteral("CloseApp") } }); });
    // Closing hides the window where the host's tray can bring it back (the first time, the tray says the client
    // keeps running there), else the client quits.
    window.setCloseHides([] { return SystemTray::hostAvailable(); });
    CloseToTray closeToTray(&window, [&link] { link.note(QStringLiteral("WindowHiddenByClose")); });

    IdlePageRelease idleRelease(
        &window, [&window] { return window.pageViews(); }, std::chrono::seconds(options.releasePageAfter), &log);
    idleRelease.addKeepRule(QStringLiteral("music lighting"),
        IdlePageRelease::keepPageWhile(client, AudioData::musicPageUrl(), [&musicPlaying] { return musicPlaying; }));
    idleRelease.addKeepRule(
        QStringLiteral("firmware update"), [&updatingFirmware](const engine::View&) { return updatingFirmware; });
    // Once its pages could go, the window process goes: the host starts a new one at the next show.
    QObject::connect(&idleRelease, &IdlePageRelease::pagesReleased, &app, [&log] {
        TESSAVINE_LOG_INFO(log, QStringLiteral("window: hidden long enough; the window process ends"));
        QCoreApplication::exit(0);
    });
    window.firstShow(false);
    return app.exec();
}
