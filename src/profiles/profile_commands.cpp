/*
 * Serves page commands routed by name through a CommandDispatcher; each handler reads its
 * arguments with commandArgument and answers through its ReplyFn. Button assignments are
 * asynchronous. CustomButton stores its reply in a FIFO and emits a queued signal to
 * device_data_handler, whose queued result signal reaches SlocallbackReasult, which answers the
 * oldest stored reply. The remaining writes call the handler directly and answer at once, while
 * the lighting and document commands always answer true.
 */
#include "profiles/profile_commands.h"

#include "devices/device_operations.h"
#include "platform/notifier.h"
#include "profiles/device_data_handler.h"
#include "profiles/drive_resources.h"

#include <QStringList>

namespace {

const char* const kWriteSuccess = "writeDevices success!";
const char* const kWriteFailure = "writeDevices failed!";

// Every write answer carries one of two fixed texts alongside the ok flag.
void replyWrite(const ReplyFn& reply, bool ok)
{
    reply(ok, QString::fromLatin1(ok ? kWriteSuccess : kWriteFailure));
}

} // namespace

ProfileCommands::ProfileCommands(device_data_handler& handler, Notifier& notifier, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
    , m_notifier(notifier)
{
    // Queued, so CustomButton returns before the handler's slot runs; the reply waits in
    // m_pendingWriteCallbacks until the result comes back.
    connect(this, &ProfileCommands::SigWriteDevice, &m_handler, &device_data_handler::slot_writeDevice,
        Qt::QueuedConnection);
    // Results pair with replies only by order, which holds while the handler emits one result per
    // SigWriteDevice, in the order received.
    connect(&m_handler, &device_data_handler::SigcallbackReasult, this, &ProfileCommands::SlocallbackReasult,
        Qt::QueuedConnection);
    // The handler's messages are shown under a fixed title.
    connect(
        &m_handler, &device_data_handler::SigShowMessage, this,
        [this](const QString& message) { m_notifier.showMessage(QStringLiteral("云驱动"), message); },
        Qt::QueuedConnection);
}

void ProfileCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("CustomButton"), this, &ProfileCommands::CustomButton);
    dispatcher.route(QStringLiteral("WriteDeviceMultimedia"), this, &ProfileCommands::WriteDeviceMultimedia);
    dispatcher.route(QStringLiteral("WriteDeviceSn"), this, &ProfileCommands::WriteDeviceSn);
    dispatcher.route(QStringLiteral("NotifyRGBDevice"), this, &ProfileCommands::NotifyRGBDevice);
    dispatcher.route(QStringLiteral("GetLocalConf"), this, &ProfileCommands::GetLocalConf);
    dispatcher.route(QStringLiteral("GetVirtualDevice"), this, &ProfileCommands::GetVirtualDevice);
}

void ProfileCommands::CustomButton(const QJsonObject& request, ReplyFn reply)
{
    // The reply is queued before the emit so the FIFO's order matches the order in which the
    // handler receives the signals.
    m_pendingWriteCallbacks.push_back(std::move(reply));
    emit SigWriteDevice(commandArgument(request, QStringLiteral("Version")), commandArgument(request, QStringLiteral("TaskIndex")), commandArgument(request, QStringLiteral("Mode")),
        commandArgument(request, QStringLiteral("Task")), commandArgument(request, QStringLiteral("TaskType")), commandArgument(request, QStringLiteral("PlayCount")),
        commandArgument(request, QStringLiteral("PlayDelay")), commandArgument(request, QStringLiteral("PlayType")), commandArgument(request, QStringLiteral("PointTo")));
}

// A result that arrives with no reply waiting is dropped.
void ProfileCommands::SlocallbackReasult(bool Flag)
{
    if (m_pendingWriteCallbacks.empty())
        return;
    const ReplyFn reply = std::move(m_pendingWriteCallbacks.front());
    m_pendingWriteCallbacks.pop_front();
    replyWrite(reply, Flag);
}

// Synchronous: the handler's bool becomes the answer.
void ProfileCommands::WriteDeviceMultimedia(const QJsonObject& request, ReplyFn reply)
{
    replyWrite(reply,
        m_handler.writeDeviceMultimedia(commandArgument(request, QStringLiteral("Version")), commandArgument(request, QStringLiteral("Index")),
            commandArgument(request, QStringLiteral("DrviceDataCode")), commandArgument(request, QStringLiteral("Length"))));
}

void ProfileCommands::WriteDeviceSn(const QJsonObject& request, ReplyFn reply)
{
    replyWrite(reply, m_handler.writeDeviceSn(commandArgument(request, QStringLiteral("Version")), commandArgument(request, QStringLiteral("Sn"))));
}

// Drops two characters from each end and collapses doubled backslashes: `["a","b"]` (9 characters)
// becomes `a","b`; text of four characters or fewer gives empty.
QString ProfileCommands::cleanLightingData(const QString& data)
{
    if (data.size() <= 4)
        return QString();
    QString text = data.mid(2, data.size() - 4);
    // Key names and colours hold no backslash, so the replace is rarely needed.
    if (text.contains(QLatin1Char('\\')))
        text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return text;
}

void ProfileCommands::NotifyRGBDevice(const QJsonObject& request, ReplyFn reply)
{
    const QString data = commandArgument(request, QStringLiteral("Data"));
    // Shorter than the brackets and quotes around one item: there is nothing to light,
    // and darkening the previous keys would be a write the page did not ask for.
    if (data.size() < 4) {
        reply(true, QString());
        return;
    }
    // Checked only when a callback is set; frames whose "Source" is not "music" always light.
    if (m_musicPlaying && !m_musicPlaying() && commandArgument(request, QStringLiteral("Source")) == QLatin1String("music")) {
        reply(true, QString());
        return;
    }
    // Data of exactly four characters, such as `[""]`, passes the check above and is sent as an
    // empty item list.
    const QString cleaned = cleanLightingData(data);
    m_handler.sendKeyLighting(commandArgument(request, QStringLiteral("Version")), QStringView(cleaned));
    // The page gets back the cleaned text that was sent.
    reply(true, cleaned);
}

void ProfileCommands::GetLocalConf(const QJsonObject& request, ReplyFn reply)
{
    // The answer is true whatever the resource holds; its bytes are decoded as UTF-8.
    reply(true, QString::fromUtf8(drive::readResource(commandArgument(request, QStringLiteral("Name")))));
}

void ProfileCommands::GetVirtualDevice(const QJsonObject& request, ReplyFn reply)
{
    Q_UNUSED(request)
    reply(true, QString::fromUtf8(drive::readResource(QStringLiteral("Virtual"))));
}
