#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace browser {

// Requests of the custom scheme "tessavine". Image URLs are answered with an
// empty body (the scheme carries no files of its own); anything else fails.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

} // namespace browser
