#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace engine {
class EngineHooks;
}

namespace engine::webengine {

// Requests of the host's own schemes, answered by the engine hooks.
class HostSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // hooks is not owned and may be null (every request then fails).
    HostSchemeHandler(EngineHooks* hooks, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    EngineHooks* m_hooks;
};

} // namespace engine::webengine
