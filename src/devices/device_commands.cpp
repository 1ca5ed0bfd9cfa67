/*
 * Runs the device page commands on top of DeviceAccess and turns device and firmware events into
 * host events. The reset commands go through the checked writer and answer with fixed texts. The
 * firmware command starts an update_firmware object on a new thread and reports progress through
 * hostEvent. m_updatingFirmware is shared with that thread through FirmwareContext. It mutes
 * device-change events and blocks a second update.
 */
#include "device_commands.h"

#include "devices/device_list_reply.h"
#include "devices/update_firmware.h"
#include "platform/device_notifier.h"

#include <QDebug>
#include <QThread>

DeviceCommands::DeviceCommands(DeviceAccess& access, std::shared_ptr<Sleeper> sleeper, QObject* parent)
    : QObject(parent)
    , m_access(access)
    , m_sleeper(std::move(sleeper))
{
}

DeviceCommands::~DeviceCommands()
{
    // The updater reads our map and flag until it returns.
    if (m_firmwareThread)
        m_firmwareThread->wait();
}

void DeviceCommands::addNotifier(DeviceNotifier* notifier)
{
    connect(notifier, &DeviceNotifier::devicesChanged, this, &DeviceCommands::onDevicesChanged);
}

void DeviceCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("GetDevicesList"), this, &DeviceCommands::GetDevicesList);
    dispatcher.route(QStringLiteral("RestDevice"), this, &DeviceCommands::RestDevice);
    dispatcher.route(QStringLiteral("RestButtonData"), this, &DeviceCommands::RestButtonData);
    dispatcher.route(QStringLiteral("ExecuteUpdateFirmware"), this, &DeviceCommands::ExecuteUpdateFirmware);
}

void DeviceCommands::onDevicesChanged(int kind)
{
    // Changes seen during an update are dropped, not queued for later.
    if (m_updatingFirmware.load())
        return;
    qDebug() << "devicesChanged";
    emit hostEvent(QStringLiteral("DevicesChanged"), QVariantList { kind });
}

void DeviceCommands::GetDevicesList(const QJsonObject&, ReplyFn reply)
{
    // refresh replaces the shared device map before the list is written out, so later key lookups
    // see this listing.
    reply(true, deviceListReply(m_access.refresh()));
}

void DeviceCommands::RestDevice(const QJsonObject& request, ReplyFn reply)
{
    // The request's "Version" member is the device key handed to the writer.
    if (m_access.writer().ResetDevice(commandArgument(request, QStringLiteral("Version"))))
        reply(true, QStringLiteral("RestDevice success"));
    else
        reply(false, QStringLiteral("RestDevice failed"));
}

void DeviceCommands::RestButtonData(const QJsonObject& request, ReplyFn reply)
{
    if (m_access.writer().ResetButtonData(commandArgument(request, QStringLiteral("Version"))))
        reply(true, QStringLiteral("RestButtonData success"));
    else
        reply(false, QStringLiteral("RestButtonData failed"));
}

void DeviceCommands::ExecuteUpdateFirmware(const QJsonObject& request, ReplyFn)
{
    // Two updates at once would share the one boot loader; the second is dropped.
    if (m_updatingFirmware.load()) {
        qDebug() << "firmware update already running; request ignored";
        // The ReplyFn is dropped unanswered here, as it is on the normal path.
        return;
    }
    emit hostEvent(QStringLiteral("RefreshUpdateState"), QVariantList { QStringLiteral("5") });
    auto* thread = new QThread;
    // The context hands the updater pointers into the device access and to this object's flag,
    // which is why the destructor waits for the thread.
    FirmwareContext context { &m_access.library(), &m_access.devices(), m_sleeper, &m_updatingFirmware };
    auto* updater = new update_firmware(thread, commandArgument(request, QStringLiteral("Version")), commandArgument(request, QStringLiteral("FilePath")), context);
    connect(updater, &update_firmware::updateState, this,
        [this](const QString& text) { emit hostEvent(QStringLiteral("RefreshUpdateState"), QVariantList { text }); });
    // Direct: the GUI thread may be blocked waiting for this thread (see the destructor).
    connect(updater, &update_firmware::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, &DeviceCommands::firmwareUpdateEnded);
    connect(thread, &QThread::finished, updater, &QObject::deleteLater);
    // Thread and updater delete themselves once the thread finishes, so nothing here owns them.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_firmwareThread = thread;
    // Set before the thread starts: an update that fails at once clears it again.
    m_updatingFirmware.store(true);
    // Writers elsewhere already see the flag set, so after this wait no write of theirs overlaps
    // the update.
    if (m_waitForDeviceWrites)
        m_waitForDeviceWrites();
    thread->start(QThread::InheritPriority);
}
