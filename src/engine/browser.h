#pragma once

#include "engine/process_message.h"

#include <QString>

#include <memory>

class QWidget;

namespace engine {

// The main frame of a browser: what the host loads into it and runs in it.
class Frame {
public:
    virtual ~Frame() = default;
    // The URL of the document the frame shows; empty before the first load.
    virtual QString url() const = 0;
    // Starts loading url; the result arrives through the load callbacks.
    virtual void loadUrl(const QString& url) = 0;
    // Runs script in the frame's current document; its result is not returned.
    virtual void executeJavaScript(const QString& script) = 0;
};

// One browser: a page shown in one view. Counted by shared pointers, as every
// holder (main browser, page registry, listener) may outlive the others.
class Browser {
public:
    virtual ~Browser() = default;
    // Unique among the browsers of one process, never reused.
    virtual int identifier() const = 0;
    virtual Frame* mainFrame() = 0;
    // True when the browser was opened by a page (window.open and the like).
    virtual bool isPopup() const = 0;
    // The widget showing the browser, null once it is gone; its window() is the top-level window.
    virtual QWidget* hostWidget() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    // Sends a host event to the browser's renderer; dropped when the browser is closed.
    virtual void sendProcessMessage(const ProcessMessage& message) = 0;
    // Closes the browser; the close callbacks follow.
    virtual void close() = 0;
};

using BrowserPtr = std::shared_ptr<Browser>;

} // namespace engine
