/*
 * Serves game-mode requests from the page through the command dispatcher and forwards GameMode's
 * signals to the page as hostEvent. Each handler reads its arguments with commandArgument and
 * answers through its reply callback. SetGameMode checks both arguments before changing anything,
 * then goes through turn(). turn() also writes the on/off choice to the choice file, so
 * rememberedOn() can read it at the next start. onChanged compares the current state object with
 * the one last announced, so a changed() signal with no visible difference sends nothing.
 */
#include "macros/commands/virtual_drive_commands.h"

#include "macros/game_mode.h"
#include "platform/notifier.h"
#include "window/files/file_open.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// "true"/"false" (a JSON bool reads so too); nothing for anything else.
std::optional<bool> readSwitch(const QString& text)
{
    // "1" and "0" are accepted as well; any other text, such as "yes" or "", gives nullopt, which
    // SetGameMode rejects only when the text was not empty.
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace

// m_announced starts as the state at construction, so a later changed() that leaves the state as
// it was then is not announced.
VirtualDriveCommands::VirtualDriveCommands(GameMode& gameMode, Notifier* notifier, QString choiceFile, QObject* parent)
    : QObject(parent)
    , m_gameMode(gameMode)
    , m_notifier(notifier)
    , m_choiceFile(std::move(choiceFile))
    , m_announced(stateObject(gameMode))
{
    connect(&gameMode, &GameMode::modeSwitched, this, &VirtualDriveCommands::onModeSwitched);
    connect(&gameMode, &GameMode::changed, this, &VirtualDriveCommands::onChanged);
}

void VirtualDriveCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("RefreshVirtualDrive"), this, &VirtualDriveCommands::RefreshVirtualDrive);
    dispatcher.route(QStringLiteral("GetVirtualDeviceStatus"), this, &VirtualDriveCommands::GetVirtualDeviceStatus);
    dispatcher.route(QStringLiteral("GetGameMode"), this, &VirtualDriveCommands::GetGameMode);
    dispatcher.route(QStringLiteral("SetGameMode"), this, &VirtualDriveCommands::SetGameMode);
}

void VirtualDriveCommands::RefreshVirtualDrive(const QJsonObject& request, ReplyFn reply)
{
    const QString text = commandArgument(request, QStringLiteral("VirtualStr"));
    // An empty or absent map text gets no reply at all.
    if (text.isEmpty())
        return;
    if (m_gameMode.loadVirtualMap(text))
        reply(true, QStringLiteral("RefreshVirtualDrive success!"));
    else
        reply(false, QStringLiteral("RefreshVirtualDrive failed!"));
}

void VirtualDriveCommands::GetVirtualDeviceStatus(const QJsonObject&, ReplyFn reply)
{
    // Ready needs both the virtual device and the filter driver; the reply always reports success
    // and carries the result in its text.
    const bool ready = m_gameMode.GetVirtualDeviceStatus() && m_gameMode.isFilterDriverAvailable();
    reply(true, ready ? QStringLiteral("success") : QStringLiteral("failed"));
}

QJsonObject VirtualDriveCommands::stateObject(const GameMode& gameMode)
{
    return QJsonObject { { QStringLiteral("On"), gameMode.isOn() }, { QStringLiteral("Mode"), gameMode.mode() },
        { QStringLiteral("Devices"), QJsonArray::fromStringList(gameMode.devices()) } };
}

void VirtualDriveCommands::GetGameMode(const QJsonObject&, ReplyFn reply)
{
    reply(true, compact(stateObject(m_gameMode)));
}

void VirtualDriveCommands::SetGameMode(const QJsonObject& request, ReplyFn reply)
{
    const QString onText = commandArgument(request, QStringLiteral("On"));
    const QString modeText = commandArgument(request, QStringLiteral("Mode"));
    const std::optional<bool> on = readSwitch(onText);
    bool modeRead = false;
    const int mode = modeText.toInt(&modeRead, 10);
    // Rejects a request with neither argument, an "On" that is not a switch, or a "Mode" that is
    // not a base-10 integer in -1..2; for example, Mode "3" or "x" fails here before anything
    // changes.
    if ((onText.isEmpty() && modeText.isEmpty()) || (!onText.isEmpty() && !on)
        || (!modeText.isEmpty() && (!modeRead || mode < -1 || mode > 2))) {
        reply(false, QStringLiteral("SetGameMode failed: give \"On\" (true or false) and/or \"Mode\" (-1 to 2)"));
        return;
    }
    // On/off is applied before the mode, so a refused turn-on leaves the mode unchanged.
    if (on && !turn(*on)) {
        reply(false,
            QStringLiteral("SetGameMode failed: game mode cannot run without the virtual keyboard and mouse and "
                           "the input filter"));
        return;
    }
    if (!modeText.isEmpty())
        m_gameMode.setMode(mode);
    reply(true, compact(stateObject(m_gameMode)));
}

bool VirtualDriveCommands::rememberedOn(const QString& choiceFile)
{
    // No choice file, or one that cannot be read, counts as on; only a Refused read is logged, and
    // other failures stay silent.
    if (choiceFile.isEmpty())
        return true;
    const QFileInfo where(choiceFile);
    const files::FileRead read = files::readBeneath(where.absolutePath(), where.fileName(), 4096);
    if (!read.ok()) {
        if (read.status == files::FileRead::Refused)
            qWarning("game mode: the kept choice is not read: %s", qUtf8Printable(read.error));
        return true;
    }
    const QJsonValue on = QJsonDocument::fromJson(read.bytes).object().value(QStringLiteral("On"));
    // A file without a boolean "On" (bad JSON or the wrong type) also counts as on.
    return !on.isBool() || on.toBool();
}

bool VirtualDriveCommands::turn(bool on)
{
    // The choice is written only after GameMode accepted it, so a refused turn-on leaves the kept
    // choice unchanged; a failed write is logged, but turn still returns true.
    if (!m_gameMode.setOn(on))
        return false;
    if (!m_choiceFile.isEmpty()) {
        const QFileInfo where(m_choiceFile);
        const QByteArray choice = QJsonDocument(QJsonObject { { QStringLiteral("On"), on } }).toJson(QJsonDocument::Compact);
        QString error;
        if (!files::writeBeneath(where.absolutePath(), where.fileName(), choice, &error))
            qWarning("game mode: the choice cannot be kept: %s", qUtf8Printable(error));
    }
    return true;
}

void VirtualDriveCommands::onModeSwitched(int mode)
{
    // The tray message is optional; mode -1 has its own text, and other modes show mode + 1, so
    // mode 0 displays 1.
    if (m_notifier)
        m_notifier->showMessage(QStringLiteral("云驱动"),
            mode == -1 ? QStringLiteral("默认模式") : QStringLiteral("游戏模式") + QString::number(mode + 1));
    // The page receives the raw mode number, for example SwitchMode("-1").
    emit hostEvent(QStringLiteral("OnBrowserMsg"), { QStringLiteral("SwitchMode(\"%1\")").arg(mode) });
}

void VirtualDriveCommands::onChanged()
{
    const QJsonObject state = stateObject(m_gameMode);
    if (state == m_announced)
        return;
    m_announced = state;
    emit hostEvent(QStringLiteral("GameModeChanged"), { compact(state) });
}
