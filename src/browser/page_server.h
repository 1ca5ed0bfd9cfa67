#pragma once

#include "browser/resource_loader.h"

#include <atomic>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace browser {

// The page host on the loopback interface: the engine resolves our page host
// to this listener and it answers from memory through the resource loader.
// It runs on a thread of its own with plain sockets (no Qt object), so it can
// be bound before the application object exists and its port handed to the
// engine switches. A key the loader does not serve gets 404, so the page sees
// a load error as it would from a host that lacks the file.
class PageServer {
public:
    explicit PageServer(std::shared_ptr<const ResourceLoader> loader);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Binds 127.0.0.1 on a free port and starts serving; false when binding fails.
    bool start();
    // Stops serving and joins the thread; safe to call twice.
    void stop();
    // The bound port, 0 before start().
    int port() const { return m_port; }

private:
    std::shared_ptr<const ResourceLoader> m_loader;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_listenEnded { false };
};

} // namespace browser
