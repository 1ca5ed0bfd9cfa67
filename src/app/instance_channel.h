#pragma once

#include "engine/log.h"

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class WindowFinder;

// The instance channel's settings. The socket lives in a folder only its user
// can enter, so another user can neither reach nor squat it.
struct InstanceChannelConfig {
    QString serverName = QStringLiteral("Global\\{798ec1ad-0301-43e7-8ccf-42c0db11a520}");
    QString socketFolder; // empty: defaultSocketFolder()
    int responseTimeoutMs = 5000; // a running instance that never answers
    int maxClients = 32; // beyond this the oldest connection is dropped
    int maxInboxBytes = 1024; // text without ";" beyond this drops the connection
    int maxPendingReplyBytes = 64 * 1024; // a client that does not read its replies
    int clientIdleMs = 10000; // a connection that stays this long is dropped
};

// The single-instance guard: a second start asks the running client to show
// itself and ends; the first one listens for later starts and builds the main
// window.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    struct Services {
        engine::Log* log = nullptr;
        WindowFinder* windows = nullptr;
        // Builds and shows the main window of the running instance.
        std::function<QWidget*()> startMainWindow;
        // What a later start's "show" does; unset, the main window is shown.
        std::function<void()> showMainWindow;
        InstanceChannelConfig channel;
    };

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    QWidget* mainWindow() const { return m_mainWindow; }
    QString serverPath() const;
    int clientCount() const { return m_clients.size(); }

    // Runs once before the event loop: connects to a running instance, or becomes the instance.
    void start(const Services& services);

    static QString defaultSocketFolder();
    // Whether a window title is the running client's.
    static bool matchesInstanceTitle(const QString& title);
    // Brings the client window of process pid to the front; false when none is found.
    static bool activateInstanceWindow(WindowFinder* windows, quint64 pid);

public slots:
    void socketConnected();
    void socketError(QLocalSocket::LocalSocketError e);
    void socketDisconnected();
    void socketWritten(qint64 bytes);
    void socketReading();
    void newInstanceConnected();
    void readClients();
    void removeClients();
    void responseTimedOut();

private:
    struct Client {
        QLocalSocket* socket = nullptr;
        QByteArray inbox;
        int unknownLogged = 0;
    };

    void log(const char* file, int line, const QString& text);
    void becomeInstance();
    void handleCommand(const QString& command);
    void dropClient(QLocalSocket* socket, const QString& reason);
    void evictOldestClient();
    // Reads and answers what the client sent; false when it was dropped for it.
    bool serveClient(QLocalSocket* socket);

    Services m_services;
    bool m_awaitingResponse = false;
    QLocalSocket m_socket;
    QString m_responseText;
    QLocalServer m_server;
    QList<Client> m_clients;
    QTimer m_responseTimer;
    QPointer<QWidget> m_mainWindow;
};
