#include "macros/commands/virtual_drive_commands.h"

#include "macros/game_mode.h"
#include "platform/notifier.h"

VirtualDriveCommands::VirtualDriveCommands(GameMode& gameMode, Notifier* notifier, QObject* parent)
    : QObject(parent)
    , m_gameMode(gameMode)
    , m_notifier(notifier)
{
    connect(&gameMode, &GameMode::modeSwitched, this, &VirtualDriveCommands::onModeSwitched);
}

void VirtualDriveCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("RefreshVirtualDrive"), this, &VirtualDriveCommands::RefreshVirtualDrive);
    dispatcher.route(QStringLiteral("GetVirtualDeviceStatus"), this, &VirtualDriveCommands::GetVirtualDeviceStatus);
}

void VirtualDriveCommands::RefreshVirtualDrive(const QJsonObject& request, ReplyFn reply)
{
    const QString text = commandArgument(request, QStringLiteral("VirtualStr"));
    if (text.isEmpty())
        return;
    if (m_gameMode.loadVirtualMap(text))
        reply(true, QStringLiteral("RefreshVirtualDrive success!"));
    else
        reply(false, QStringLiteral("RefreshVirtualDrive failed!"));
}

void VirtualDriveCommands::GetVirtualDeviceStatus(const QJsonObject&, ReplyFn reply)
{
    const bool ready = m_gameMode.GetVirtualDeviceStatus() && m_gameMode.isFilterDriverAvailable();
    reply(true, ready ? QStringLiteral("success") : QStringLiteral("failed"));
}

void VirtualDriveCommands::onModeSwitched(int mode)
{
    if (m_notifier)
        m_notifier->showMessage(QStringLiteral("云驱动"),
            mode == -1 ? QStringLiteral("默认模式") : QStringLiteral("游戏模式") + QString::number(mode + 1));
    emit hostEvent(QStringLiteral("OnBrowserMsg"), { QStringLiteral("SwitchMode(\"%1\")").arg(mode) });
}
