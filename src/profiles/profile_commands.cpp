#include "profiles/profile_commands.h"

#include "devices/device_operations.h"
#include "platform/notifier.h"
#include "profiles/device_data_handler.h"
#include "profiles/drive_resources.h"

#include <QStringList>

namespace {

QString member(const QJsonObject& request, const char* name)
{
    return request.value(QLatin1String(name)).toString();
}

const char* const kWriteSuccess = "writeDevices success!";
const char* const kWriteFailure = "writeDevices failed!";

void replyWrite(const ProfileCommands::ReplyFn& reply, bool ok)
{
    reply(ok, QString::fromLatin1(ok ? kWriteSuccess : kWriteFailure));
}

} // namespace

ProfileCommands::ProfileCommands(device_data_handler& handler, Notifier& notifier, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
    , m_notifier(notifier)
{
    connect(this, &ProfileCommands::SigWriteDevice, &m_handler, &device_data_handler::slot_writeDevice,
        Qt::QueuedConnection);
    connect(&m_handler, &device_data_handler::SigcallbackReasult, this, &ProfileCommands::SlocallbackReasult,
        Qt::QueuedConnection);
    connect(
        &m_handler, &device_data_handler::SigShowMessage, this,
        [this](const QString& message) { m_notifier.showMessage(QStringLiteral("云驱动"), message); },
        Qt::QueuedConnection);
}

void ProfileCommands::RestDevice(const QJsonObject& request, ReplyFn reply)
{
    const bool ok = m_handler.deviceFunctions().ResetDevice(member(request, "Version"));
    reply(ok, ok ? QStringLiteral("RestDevice success") : QStringLiteral("RestDevice failed"));
}

void ProfileCommands::RestButtonData(const QJsonObject& request, ReplyFn reply)
{
    const bool ok = m_handler.deviceFunctions().ResetButtonData(member(request, "Version"));
    reply(ok, ok ? QStringLiteral("RestButtonData success") : QStringLiteral("RestButtonData failed"));
}

void ProfileCommands::CustomButton(const QJsonObject& request, ReplyFn reply)
{
    m_pendingWriteCallbacks.push_back(std::move(reply));
    emit SigWriteDevice(member(request, "Version"), member(request, "TaskIndex"), member(request, "Mode"),
        member(request, "Task"), member(request, "TaskType"), member(request, "PlayCount"),
        member(request, "PlayDelay"), member(request, "PlayType"), member(request, "PointTo"));
}

void ProfileCommands::SlocallbackReasult(bool Flag)
{
    if (m_pendingWriteCallbacks.empty())
        return;
    const ReplyFn reply = std::move(m_pendingWriteCallbacks.front());
    m_pendingWriteCallbacks.pop_front();
    replyWrite(reply, Flag);
}

void ProfileCommands::WriteDeviceMultimedia(const QJsonObject& request, ReplyFn reply)
{
    replyWrite(reply,
        m_handler.writeDeviceMultimedia(member(request, "Version"), member(request, "Index"),
            member(request, "DrviceDataCode"), member(request, "Length")));
}

void ProfileCommands::WriteDeviceSn(const QJsonObject& request, ReplyFn reply)
{
    replyWrite(reply, m_handler.writeDeviceSn(member(request, "Version"), member(request, "Sn")));
}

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
    const QString data = member(request, "Data");
    // Shorter than the brackets and quotes around one item: there is nothing to light,
    // and darkening the previous keys would be a write the page did not ask for.
    if (data.size() < 4) {
        reply(true, QString());
        return;
    }
    const QString cleaned = cleanLightingData(data);
    m_handler.sendKeyLighting(member(request, "Version"), QStringView(cleaned));
    reply(true, cleaned);
}

void ProfileCommands::GetLocalConf(const QJsonObject& request, ReplyFn reply)
{
    reply(true, QString::fromUtf8(drive::readResource(member(request, "Name"))));
}

void ProfileCommands::GetVirtualDevice(const QJsonObject& request, ReplyFn reply)
{
    Q_UNUSED(request)
    reply(true, QString::fromUtf8(drive::readResource(QStringLiteral("Virtual"))));
}

void ProfileCommands::DeviceDataReportUi(const QString& ReportData)
{
    const QStringList parts = ReportData.split(QLatin1Char(','));
    // A report too short to name a kind and a value is ignored.
    if (parts.size() < 3)
        return;
    const int kind = parts.at(1).toInt();
    const QString value = QString::number(parts.at(2).toInt());
    switch (kind) {
    case 1:
        emit evaluateScript(QStringLiteral("RefreshMode(") + value + QLatin1Char(')'));
        break;
    case 2:
        emit evaluateScript(QStringLiteral("RefreshDpi(") + value + QLatin1Char(')'));
        break;
    case 9:
        emit evaluateScript(QStringLiteral("RefreshButtonPress(") + value + QLatin1Char(')'));
        break;
    default:
        break;
    }
}
