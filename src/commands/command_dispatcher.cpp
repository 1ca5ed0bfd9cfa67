/*
 * Implements how a page command is answered and routed. Reply wraps either a page's query callback
 * or a plain sink, and toReplyFn turns either one into the ReplyFn that command families call. The
 * argument helpers read request members as text, numbers or lists. CommandDispatcher builds one
 * entry per name of commandNames at construction. Families fill in handlers with setHandler, and
 * dispatch looks a name up and calls its handler with the request and the Reply.
 */
#include "commands/command_dispatcher.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>

#include <atomic>
#include <memory>

Reply Reply::toSink(ReplyFn sink)
{
    Reply reply;
    // The flag is shared by every copy of the Reply and by any ReplyFn taken from it. exchange
    // lets only the first call through, even from several threads. With an empty sink nothing is
    // called and the flag stays unset.
    auto answered = std::make_shared<std::atomic_bool>(false);
    reply.m_sink = [answered, sink = std::move(sink)](bool ok, const QString& text) {
        if (sink && !answered->exchange(true))
            sink(ok, text);
    };
    return reply;
}

void Reply::success(const QString& text) const
{
    // A callback, when present, wins over the sink; a default-constructed Reply answers nothing.
    if (m_callback)
        m_callback->success(text);
    else if (m_sink)
        m_sink(true, text);
}

void Reply::failure(const QString& text) const
{
    if (m_callback)
        m_callback->failure(0, text);
    else if (m_sink)
        m_sink(false, text);
}

ReplyFn Reply::toReplyFn() const
{
    // The sink already answers at most once, so it is handed out as is.
    if (m_sink)
        return m_sink;
    // The copy keeps the callback, and so the pending request, alive as long as the ReplyFn lives.
    engine::QueryCallbackPtr callback = m_callback;
    return [callback](bool ok, const QString& text) {
        if (!callback)
            return;
        if (ok)
            callback->success(text);
        else
            callback->failure(0, text);
    };
}

QString commandArgument(const QJsonObject& request, const QString& name)
{
    return commandArgumentText(request.value(name));
}

QString commandArgumentText(const QJsonValue& value)
{
    // Text, by far the most common, reads as itself; the rest reads the way a QVariant writes it.
    if (value.isString())
        return value.toString();
    // Numbers pass through a double, so 5 comes out as "5" and 2.5 as "2.5".
    return value.toVariant().toString();
}

int commandNumber(const QJsonObject& request, const QString& name)
{
    // A member sent as 42 or "42" gives 42. A value of 2.5, "12px" or an absent member gives 0,
    // since its text does not parse as a base-10 whole number.
    return commandArgument(request, name).toInt(nullptr, 10);
}

std::optional<QJsonArray> commandArray(const QJsonObject& request, const QString& name)
{
    const QJsonValue value = request.value(name);
    if (value.isArray())
        return value.toArray();
    // A text member is parsed as JSON, so "[1,2]" gives a two-element array while "1,2" or "{}"
    // give nothing.
    if (!value.isString())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!document.isArray())
        return std::nullopt;
    return document.array();
}

const QStringList& CommandDispatcher::commandNames()
{
    // Built once, on the first call; this order fixes each name's position in m_entries.
    static const QStringList names {
        QStringLiteral("LoginMain"),
        QStringLiteral("GetDevicesList"),
        QStringLiteral("RestDevice"),
        QStringLiteral("RestButtonData"),
        QStringLiteral("ReadDevicesDpiVal"),
        QStringLiteral("CustomButton"),
        QStringLiteral("WriteDeviceMultimedia"),
        QStringLiteral("WriteDeviceSn"),
        QStringLiteral("NotifyRGBDevice"),
        QStringLiteral("loadurl"),
        QStringLiteral("ReadFileToStr"),
        QStringLiteral("ModifyFileFromStr"),
        QStringLiteral("mouseTracks"),
        QStringLiteral("goback"),
        QStringLiteral("goforward"),
        QStringLiteral("savexml"),
        QStringLiteral("modifyMouseAcce"),
        QStringLiteral("ModifyWindowAcceleratedSpeed"),
        QStringLiteral("modifyMouseAccel"),
        QStringLiteral("ModifyMouseScrollLines"),
        QStringLiteral("modifyMouseScrollLinesX"),
        QStringLiteral("modifyMouseDoubleClick"),
        QStringLiteral("GetWindowsMouseConfig"),
        QStringLiteral("GetWindowsKeyboreadConfig"),
        QStringLiteral("CloseX"),
        QStringLiteral("CloseApp"),
        QStringLiteral("saveFileDialog"),
        QStringLiteral("OpenFileDialog"),
        QStringLiteral("OpenUrl"),
        QStringLiteral("DownloadFile"),
        QStringLiteral("OpenView"),
        QStringLiteral("CloseView"),
        QStringLiteral("SendMsgToMainBrowser"),
        QStringLiteral("openFileDialogEx"),
        QStringLiteral("SetIME"),
        QStringLiteral("GetLocalConf"),
        QStringLiteral("GetVirtualDevice"),
        QStringLiteral("RefreshVirtualDrive"),
        QStringLiteral("ExecuteUpdateClient"),
        QStringLiteral("ExecuteUpdateFirmware"),
        QStringLiteral("GetVirtualDeviceStatus"),
        QStringLiteral("RGBMusicPlay"),
        QStringLiteral("GetMusicInfo"),
        QStringLiteral("SaveCommand"),
        QStringLiteral("LoadCommand"),
        QStringLiteral("UnPackFile"),
        QStringLiteral("OpenEXE"),
        // Commands of our own, after the original table.
        QStringLiteral("GetDiagnostics"),
        QStringLiteral("StartWithDesktop"),
        QStringLiteral("GetDeviceStore"),
        QStringLiteral("GetDeviceSettings"),
        QStringLiteral("BackupDevice"),
        QStringLiteral("RestoreDevice"),
        QStringLiteral("ListProfiles"),
        QStringLiteral("SaveProfile"),
        QStringLiteral("ActivateProfile"),
        QStringLiteral("DeleteProfile"),
        QStringLiteral("RenameProfile"),
        QStringLiteral("GetProfileRules"),
        QStringLiteral("SetProfileRules"),
        QStringLiteral("PruneDeviceStore"),
        QStringLiteral("GetGameMode"),
        QStringLiteral("SetGameMode"),
        QStringLiteral("GetFirmwareOffer"),
    };
    return names;
}

CommandDispatcher::CommandDispatcher()
{
    const QStringList& names = commandNames();
    m_entries.reserve(names.size());
    m_positions.reserve(names.size());
    for (const QString& name : names) {
        // The position is taken before the append, so it is the index the entry gets.
        m_positions.insert(name, m_entries.size());
        m_entries.append(Entry { name, {} });
    }
}

bool CommandDispatcher::setHandler(const QString& name, Handler handler)
{
    const auto it = m_positions.constFind(name);
    if (it == m_positions.constEnd())
        return false;
    // Replaces any earlier handler; an empty Handler puts the name back to doing nothing.
    m_entries[*it].handler = std::move(handler);
    return true;
}

bool CommandDispatcher::hasHandler(const QString& name) const
{
    const auto it = m_positions.constFind(name);
    return it != m_positions.constEnd() && bool(m_entries.at(*it).handler);
}

bool CommandDispatcher::dispatch(const QString& funcName, const QJsonObject& request, const Reply& reply) const
{
    const auto it = m_positions.constFind(funcName);
    if (it == m_positions.constEnd())
        return false;
    const Entry& entry = m_entries.at(*it);
    // A listed name without a handler still counts as dispatched: true is returned and the request
    // is never answered.
    if (entry.handler)
        entry.handler(request, reply);
    return true;
}
