#pragma once

#include "engine/browser.h"
#include "engine/callback_registry.h"
#include "engine/message_router.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace engine::headless {

class HeadlessEngine;

// A browser with no renderer. Its page is whoever holds it: a test or the
// console calls the page functions here and reads what the host sent.
class HeadlessBrowser : public Browser, public Frame, public std::enable_shared_from_this<HeadlessBrowser> {
public:
    HeadlessBrowser(HeadlessEngine* engine, int identifier, QWidget* host, bool popup);

    // Browser
    int identifier() const override { return m_identifier; }
    Frame* mainFrame() override { return this; }
    bool isPopup() const override { return m_popup; }
    QWidget* hostWidget() const override { return m_host; }
    bool canGoBack() const override { return m_index > 0; }
    bool canGoForward() const override { return m_index + 1 < m_history.size(); }
    void goBack() override;
    void goForward() override;
    void reload() override;
    void sendProcessMessage(const ProcessMessage& message) override;
    void close() override;

    // Frame
    QString url() const override { return m_index >= 0 ? m_history.at(m_index) : QString(); }
    void loadUrl(const QString& url) override;
    void executeJavaScript(const QString& script) override { m_scripts.append(script); }

    // Page side: the functions a document of this browser has.
    MessageRouter::PageCall clientRequest(const QueryArgument& argument, MessageRouter::ResultSink sink);
    // A well-formed request; returns the query id.
    qint64 clientRequest(const QString& request, MessageRouter::ResultSink sink);
    QString cefQueryCancel(const CancelArgument& argument);
    // setMessageCallback as the page calls it: argument types, then the values they stand for.
    void setMessageCallback(const QVector<JsType>& argumentTypes, const QString& name, PageCallback callback);
    void setMessageCallback(const QString& name, PageCallback callback);

    // The current document; every load makes a new one.
    quint64 context() const { return m_context; }
    bool isClosed() const { return m_closed; }
    // Everything the host sent, in order, whether or not a callback took it.
    const QList<ProcessMessage>& receivedMessages() const { return m_received; }
    const QStringList& executedScripts() const { return m_scripts; }

private:
    void enterDocument();

    HeadlessEngine* m_engine;
    int m_identifier;
    QPointer<QWidget> m_host;
    bool m_popup;
    bool m_closed = false;
    QStringList m_history;
    int m_index = -1;
    quint64 m_context = 0;
    QList<ProcessMessage> m_received;
    QStringList m_scripts;
};

} // namespace engine::headless
