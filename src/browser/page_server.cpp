#include "browser/page_server.h"

#include <httplib.h>

namespace browser {

namespace {
constexpr size_t kWorkers = 24;
}

PageServer::PageServer(std::shared_ptr<const ResourceLoader> loader)
    : m_loader(std::move(loader))
    , m_server(std::make_unique<httplib::Server>())
{
    // The request target is passed on raw (percent escapes and query kept):
    // the loader's rules are written against the URL as the page asked for it.
    const auto serve = [loader = m_loader](const httplib::Request& request, httplib::Response& response) {
        const QString url = QStringLiteral("http://") + pageHost() + QString::fromStdString(request.target);
        const std::optional<PageResource> resource = loader->load(url);
        if (!resource) {
            response.status = 404;
            response.set_content("Not found", "text/plain");
            return;
        }
        response.status = 200;
        response.set_header("Cache-Control", "no-cache");
        response.set_content(resource->body.constData(), size_t(resource->body.size()), resource->mimeType.constData());
    };
    m_server->Get(".*", serve);
    // Each kept-alive connection holds a worker while it idles, and the engine
    // keeps up to six per host: with a pool sized by the cores, a page's later
    // resources would wait for an idle connection to time out.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
}

PageServer::~PageServer()
{
    stop();
}

bool PageServer::start()
{
    if (m_port != 0)
        return true;
    const int port = m_server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return false;
    m_port = port;
    m_listenEnded = false;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_listenEnded = true; // also when it ended: stop() must not wait for it
    });
    while (!m_server->is_running() && !m_listenEnded)
        std::this_thread::yield();
    return true;
}

void PageServer::stop()
{
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

} // namespace browser
