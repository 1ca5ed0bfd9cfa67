#pragma once

#include <QMetaType>
#include <QMutex>
#include <QVector>

#include <functional>

class QString;
class VirtualInput;

// The connection to the virtual device that every macro plays through. Reports from the
// executor, the filter and the GUI thread may arrive at once: each send is serialised, so
// one whole report goes out at a time. Sending while not connected sends nothing.
class VirtualInputClient {
public:
    explicit VirtualInputClient(VirtualInput* device);
    ~VirtualInputClient();

    // Called (outside the client's lock, on the sending thread) when a report is not delivered.
    void setFailureHandler(std::function<void()> handler) { m_onFailure = std::move(handler); }

    bool connectClient();
    // Releases whatever the device holds and disconnects.
    void disconnectClient();
    bool isConnected() const;

    bool sendKeyboard(quint8 modifiers, const QVector<quint8>& keys);
    bool sendMouse(quint8 buttons, qint8 x, qint8 y, qint8 wheel);
    // Sends an all-keys-up and a no-buttons report.
    void releaseAll();
    bool moveCursor(int x, int y);
    bool typeText(const QString& text);

private:
    bool send(const QByteArray& report);

    VirtualInput* m_device;
    std::function<void()> m_onFailure;
    mutable QMutex m_mutex;
    bool m_connected = false;
};

// The executor's name for the client it plays through.
using pvmulti_client = VirtualInputClient*;
Q_DECLARE_METATYPE(pvmulti_client)
