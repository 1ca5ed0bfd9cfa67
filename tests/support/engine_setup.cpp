/*
 * Prepares what the real web engine needs before an application exists. It loads a theme pack,
 * either written in memory from files or read from a file, and serves it through a page server
 * only when the load succeeded. It then registers the custom schemes, prepares the engine
 * environment and builds the engine arguments, whose switches point the page host at the server's
 * port. The free helpers run JavaScript, load a page or grab a window, each blocking in a local
 * event loop until an answer or a timeout.
 */
#include "support/engine_setup.h"

#include "browser/page_server.h"
#include "browser/resource_loader.h"
#include "browser/themepack/theme_pack.h"
#include "engine/webengine/engine_switches.h"

#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>

#include <unistd.h>

namespace support {

EngineSetup::EngineSetup(int argc, char** argv, const QVector<ThemePackFile>& files)
{
    // writeThemePack may give no bytes; the `&&` short-circuit then skips loadFromBytes and passes
    // false.
    const std::optional<QByteArray> bytes = writeThemePack(files, {});
    auto pack = std::make_shared<ThemePack>();
    start(argc, argv, pack, bytes && pack->loadFromBytes(*bytes, QStringLiteral("theme.pak")));
}

EngineSetup::EngineSetup(int argc, char** argv, const PackFile& file)
{
    auto pack = std::make_shared<ThemePack>();
    start(argc, argv, pack, pack->load(file.path));
}

void EngineSetup::start(int argc, char** argv, const std::shared_ptr<ThemePack>& pack, bool loaded)
{
    // Without a loaded pack no server is made and m_valid stays false, yet the engine is still
    // prepared below so argc and argv stay usable.
    if (loaded) {
        m_server = std::make_unique<browser::PageServer>(std::make_shared<browser::ResourceLoader>(pack));
        m_valid = m_server->start();
    }
    // Whether the process runs with an effective uid of 0 is decided once and passed to both the
    // environment and the switches.
    const bool root = geteuid() == 0;
    engine::webengine::registerCustomSchemes();
    engine::webengine::prepareEngineEnvironment(root);
    // port() is 0 here when no server was made, so the switches then name port 0.
    m_arguments = std::make_unique<engine::webengine::EngineArguments>(
        argc, argv, engine::webengine::engineSwitches(browser::pageHost(), port(), root));
}

EngineSetup::~EngineSetup() = default;

quint16 EngineSetup::port() const
{
    return m_server ? m_server->port() : 0;
}

int& EngineSetup::argc()
{
    return m_arguments->argc();
}

char** EngineSetup::argv()
{
    return m_arguments->argv();
}

QUrl pageUrl(const QString& key)
{
    return QUrl(QStringLiteral("http://") + browser::pageHost() + QStringLiteral("/local/") + key);
}

QVariant evalJs(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    QEventLoop loop;
    // done and result are shared pointers so the callback, which keeps copies, can outlive this
    // call; loop is captured by reference and is guarded only by done.
    auto done = std::make_shared<bool>(false);
    auto result = std::make_shared<QVariant>();
    page->runJavaScript(script, [done, result, &loop](const QVariant& value) {
        if (*done)
            return;
        *result = value;
        *done = true;
        loop.quit();
    });
    // If the callback already ran before this point, no loop is started.
    if (!*done) {
        // On timeout the loop quits with result still an invalid QVariant, which is what the
        // caller receives.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // A late answer must not touch the loop that is gone by then.
    const QVariant value = *result;
    *done = true;
    return value;
}

bool loadAndWait(QWebEnginePage* page, const QUrl& url, int timeoutMs)
{
    QEventLoop loop;
    bool ok = false;
    // A load that ends with failure and a timeout both leave ok false; the connection is dropped
    // before returning so no later loadFinished reaches the captured references.
    const QMetaObject::Connection connection
        = QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&ok, &loop](bool finished) {
              ok = finished;
              loop.quit();
          });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    page->load(url);
    loop.exec();
    QObject::disconnect(connection);
    return ok;
}

QImage screenshot(QWidget* window)
{
    // A null window or one without a screen gives a null image; grabs are converted to RGB32 so
    // every image has the same format.
    if (!window || !window->screen())
        return {};
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace support
