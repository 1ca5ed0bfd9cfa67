/*
 * Keeps one VirtualInput device behind a mutex, so keyboard and mouse reports from several threads
 * go out one whole report at a time. connectClient opens the device once. disconnectClient sends
 * an all-up keyboard report and a no-buttons mouse report before it closes the device, so nothing
 * stays held. Every keyboard and mouse report goes through send, which refuses while not connected
 * and calls the failure handler only after the lock is released.
 */
#include "macros/virtual_input_client.h"

#include "platform/vmulti_reports.h"
#include "platform/virtual_input.h"

#include <cstdio>

VirtualInputClient::VirtualInputClient(VirtualInput* device)
    : m_device(device)
{
}

VirtualInputClient::~VirtualInputClient()
{
    // When the device is still connected, destroying the client releases held keys and buttons
    // before closing it.
    disconnectClient();
}

bool VirtualInputClient::connectClient()
{
    QMutexLocker lock(&m_mutex);
    // With a null device the client never connects, and every report send then returns false.
    if (!m_connected && m_device)
        m_connected = m_device->open();
    return m_connected;
}

void VirtualInputClient::disconnectClient()
{
    QMutexLocker lock(&m_mutex);
    if (!m_connected)
        return;
    // The release reports go to the device directly, because send would lock m_mutex again while
    // it is already held here.
    m_device->sendReport(vmulti::keyboardReport(0, {}));
    m_device->sendReport(vmulti::mouseReport(0, 0, 0, 0));
    m_device->close();
    m_connected = false;
}

bool VirtualInputClient::isConnected() const
{
    QMutexLocker lock(&m_mutex);
    return m_connected;
}

bool VirtualInputClient::send(const QByteArray& report)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_connected)
            return false;
        if (m_device->sendReport(report))
            return true;
        std::printf("failed WriteFile %d\n", -1);
        std::fflush(stdout);
    }
    // The handler runs after the lock is released, so it may call back into the client, for
    // instance disconnectClient, without deadlocking.
    if (m_onFailure)
        m_onFailure();
    return false;
}

bool VirtualInputClient::sendKeyboard(quint8 modifiers, const QVector<quint8>& keys)
{
    return send(vmulti::keyboardReport(modifiers, keys));
}

bool VirtualInputClient::sendMouse(quint8 buttons, qint8 x, qint8 y, qint8 wheel)
{
    return send(vmulti::mouseReport(buttons, x, y, wheel));
}

void VirtualInputClient::releaseAll()
{
    sendKeyboard(0, {});
    sendMouse(0, 0, 0, 0);
}

bool VirtualInputClient::moveCursor(int x, int y)
{
    // Unlike the report senders, cursor moves and typing need only a device, not a connection.
    QMutexLocker lock(&m_mutex);
    return m_device && m_device->moveCursor(x, y);
}

bool VirtualInputClient::typeText(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    return m_device && m_device->typeText(text);
}
