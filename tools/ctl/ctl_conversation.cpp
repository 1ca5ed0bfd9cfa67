/*
 * Holds the request-and-reply exchange for one run of the control tool. Each step is a JSON
 * request carrying FuncName for the host, or a final outcome. begin sends the first request for
 * the invocation. Every reply then goes to answer, which dispatches on the stage that the previous
 * ask recorded, so calls must alternate: begin once, then answer once per reply. Device commands
 * go through Devices, then Settings, then sometimes FunctionMap, and finish with Write. Game mode
 * and music go straight to Write, and music goes on to Info. m_key, m_button and m_assignment
 * carry what earlier stages found into later requests and summaries.
 */
#include "ctl_conversation.h"

#include "ctl_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace ctl {
namespace {

using Command = Invocation::Command;

// FuncName is set first; a member with the same key passed in members would replace it.
QJsonObject request(const char* function, std::initializer_list<std::pair<QString, QJsonValue>> members = {})
{
    QJsonObject object { { QStringLiteral("FuncName"), QLatin1String(function) } };
    for (const auto& item : members)
        object.insert(item.first, item.second);
    return object;
}

std::optional<QJsonObject> objectOf(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Only a JSON object counts; an array, a scalar or unparsable text gives nullopt.
    return document.isObject() ? std::optional<QJsonObject>(document.object()) : std::nullopt;
}

QString compact(const QJsonValue& value)
{
    // Anything that is neither an array nor an object turns into an empty object and prints as {}.
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// The host's "Mode" for a game mode the person named: "default" is -1, game mode N is N - 1.
QString hostGameMode(const QString& typed)
{
    // Only called with "default", "1", "2" or "3"; on and off are sent separately. "2" gives "1",
    // and "default" gives "-1".
    return typed == QLatin1String("default") ? QStringLiteral("-1") : QString::number(typed.toInt() - 1);
}

} // namespace

Conversation::Conversation(Invocation invocation)
    : m_invocation(std::move(invocation))
{
}

Step Conversation::ask(Stage stage, QJsonObject next)
{
    // The stage is recorded before the request goes out, so the reply to it is routed to the
    // matching handler.
    m_stage = stage;
    return { std::move(next), std::nullopt };
}

Step Conversation::done(const QString& sentence, const QJsonValue& json)
{
    // With --json the output is the compact JSON and a newline instead of the sentence; standard
    // error stays empty.
    return { {}, Outcome { 0, m_invocation.json ? compact(json) + QLatin1Char('\n') : sentence, {} } };
}

Step Conversation::fail(const QString& error, int exitCode)
{
    // A newline is added after the error, and standard output stays empty.
    return { {}, Outcome { exitCode, {}, error + QLatin1Char('\n') } };
}

Step Conversation::begin()
{
    switch (m_invocation.command) {
    case Command::List:
    case Command::Get:
    case Command::SetDpi:
    case Command::SetButton:
    case Command::Profile:
        // The host finds devices only as its last listing knows them: every device command lists them first.
        return ask(Stage::Devices, request("GetDevicesList"));
    case Command::GameMode:
        // An empty gameMode means read the state; the reply still lands in Stage::Write, where
        // onWrite handles both reading and setting.
        if (m_invocation.gameMode.isEmpty())
            return ask(Stage::Write, request("GetGameMode"));
        // The host's On member takes the text "true" or "false", not a JSON boolean.
        if (m_invocation.gameMode == QLatin1String("on") || m_invocation.gameMode == QLatin1String("off"))
            return ask(Stage::Write,
                request("SetGameMode",
                    { { QStringLiteral("On"),
                        m_invocation.gameMode == QLatin1String("on") ? QStringLiteral("true")
                                                                     : QStringLiteral("false") } }));
        return ask(
            Stage::Write, request("SetGameMode", { { QStringLiteral("Mode"), hostGameMode(m_invocation.gameMode) } }));
    case Command::Music: {
        if (m_invocation.music == QLatin1String("play"))
            return ask(Stage::Write,
                request("RGBMusicPlay",
                    { { QStringLiteral("Event"), QStringLiteral("PlayMusic") },
                        { QStringLiteral("Url"), m_invocation.file } }));
        const QString event
            = m_invocation.music == QLatin1String("pause") ? QStringLiteral("PauseMusic") : QStringLiteral("StopMusic");
        return ask(Stage::Write, request("RGBMusicPlay", { { QStringLiteral("Event"), event } }));
    }
    case Command::Help:
    case Command::Version:
        break;
    }
    // Help and Version need no host, so reaching this is a usage error with exit status 2.
    return fail(QStringLiteral("nothing to ask tessavine"), 2);
}

Step Conversation::answer(const HostLine& reply)
{
    // Only replies move the conversation on; any other kind of host line ends it with a failure.
    if (reply.kind != HostLine::Kind::Reply)
        return fail(QStringLiteral("tessavine answered something that is not a reply"));
    switch (m_stage) {
    case Stage::Devices:
        return onDevices(reply);
    case Stage::Settings:
        return onSettings(reply);
    case Stage::FunctionMap:
        return onFunctionMap(reply);
    case Stage::Write:
        return onWrite(reply);
    case Stage::Info:
        return onInfo(reply);
    }
    return fail(QStringLiteral("tessavine answered out of turn"));
}

Step Conversation::onDevices(const HostLine& reply)
{
    // A failed reply and a list that cannot be read both end here, with the host's text attached.
    const auto devices = reply.success ? readDeviceList(reply.text) : std::nullopt;
    if (!devices)
        return fail(QStringLiteral("tessavine did not list its devices: ") + reply.text);
    if (m_invocation.command == Command::List)
        return done(describeDevices(*devices), QJsonDocument::fromJson(reply.text.toUtf8()).array());

    // chooseDevice reports a failure with an empty key and its own error sentence.
    const DeviceChoice choice = chooseDevice(*devices, m_invocation.device);
    if (choice.key.isEmpty())
        return fail(choice.error);
    m_key = choice.key;
    // Profile needs no settings; every other command after this point reads them first.
    if (m_invocation.command == Command::Profile)
        return ask(Stage::Write,
            request("ActivateProfile",
                { { QStringLiteral("Version"), m_key }, { QStringLiteral("Name"), m_invocation.profile } }));
    return ask(Stage::Settings, request("GetDeviceSettings", { { QStringLiteral("Version"), m_key } }));
}

Step Conversation::onSettings(const HostLine& reply)
{
    const auto settings = reply.success ? objectOf(reply.text) : std::nullopt;
    if (!settings)
        return fail(QStringLiteral("tessavine could not read %1: %2")
                        .arg(m_key, failureReason(reply.text, QStringLiteral("GetDeviceSettings"))));
    if (m_invocation.command == Command::Get)
        return done(describeSettings(*settings), *settings);

    // Profile never reaches Settings, and Get returned above, so only SetDpi and SetButton get
    // past this point.
    if (m_invocation.command == Command::SetDpi) {
        const QList<DataBlock> stages = dpiStages(*settings);
        if (stages.isEmpty())
            return fail(QStringLiteral("%1 has no DPI stages").arg(m_key));
        // The parser guarantees a stage of at least 1; only the upper bound depends on the device.
        // Stage 2 picks stages.at(1).
        if (m_invocation.stage > stages.size())
            return fail(QStringLiteral("%1 has DPI stages 1 to %2, no stage %3")
                            .arg(m_key)
                            .arg(stages.size())
                            .arg(m_invocation.stage));
        // The DPI is sent as decimal text, together with where the stage's data lies in the
        // device.
        const DataBlock& block = stages.at(m_invocation.stage - 1);
        return ask(Stage::Write,
            request("WriteDeviceMultimedia",
                { { QStringLiteral("Version"), m_key }, { QStringLiteral("Index"), block.index },
                    { QStringLiteral("Length"), block.length },
                    { QStringLiteral("DrviceDataCode"), QString::number(m_invocation.dpi) } }));
    }

    // Only SetButton remains here. The button is looked up by mode and by the index or name as
    // typed.
    const auto button = findButton(*settings, m_invocation.mode, m_invocation.button);
    if (!button)
        return fail(
            QStringLiteral("%1 has no button %2 in mode %3").arg(m_key, m_invocation.button, m_invocation.mode));
    m_button = *button;
    // The typed function has to be read against the host's function map before the write can be
    // built.
    return ask(Stage::FunctionMap, request("GetLocalConf", { { QStringLiteral("Name"), QStringLiteral("D2.0") } }));
}

Step Conversation::onFunctionMap(const HostLine& reply)
{
    QString text = reply.text;
    // A leading U+FEFF byte-order mark is dropped so the map parses from its first real character.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QString error;
    const auto assignment = readFunction(text.toUtf8(), m_invocation.function, &error);
    // A function the map cannot read is the user's mistake, so it fails with the usage status 2.
    if (!assignment)
        return fail(error, 2);
    m_assignment = *assignment;
    // Apart from the device, mode, button slot and chosen task, the CustomButton members are fixed
    // values.
    return ask(Stage::Write,
        request("CustomButton",
            { { QStringLiteral("Version"), m_key }, { QStringLiteral("Mode"), m_invocation.mode },
                { QStringLiteral("TaskIndex"), m_button.value(QLatin1String("TaskIndex")) },
                { QStringLiteral("Task"), m_assignment.task }, { QStringLiteral("TaskType"), m_assignment.taskType },
                { QStringLiteral("PlayCount"), QStringLiteral("1") },
                { QStringLiteral("PlayDelay"), QStringLiteral("0") },
                { QStringLiteral("PlayType"), QStringLiteral("1") }, { QStringLiteral("PointTo"), QString() } }));
}

Step Conversation::onWrite(const HostLine& reply)
{
    // Which command the conversation serves decides how the Write reply reads; the stage alone
    // cannot tell.
    switch (m_invocation.command) {
    case Command::SetDpi:
        if (!reply.success)
            return fail(QStringLiteral("tessavine could not write DPI stage %1 of %2: %3")
                            .arg(m_invocation.stage)
                            .arg(m_key, reply.text));
        // The arg chain fills %1 and %2 in turn, so for stage 2 of m100 at 1600 it reads "DPI
        // stage 2 of m100 is now 1600."
        return done(
            QStringLiteral("DPI stage %1 of %2 is now %3.\n").arg(m_invocation.stage).arg(m_key).arg(m_invocation.dpi),
            QJsonObject { { QStringLiteral("Version"), m_key }, { QStringLiteral("Stage"), m_invocation.stage },
                { QStringLiteral("Dpi"), m_invocation.dpi } });
    case Command::SetButton: {
        const QString index = m_button.value(QLatin1String("TaskIndex")).toString();
        if (!reply.success)
            return fail(QStringLiteral("tessavine could not write button %1 of mode %2 of %3: %4")
                            .arg(index, m_invocation.mode, m_key, reply.text));
        const QString name = m_button.value(QLatin1String("Name")).toString();
        const QString does = m_assignment.taskType == QLatin1String("DISABLED")
            ? QStringLiteral("is now disabled")
            : QStringLiteral("now does %1").arg(m_assignment.task);
        // The button's name appears in parentheses only when the settings gave one, for example
        // "Button 16 (Side) of mode 1 of m100 now does Ctrl+C."
        return done(QStringLiteral("Button %1%2 of mode %3 of %4 %5.\n")
                        .arg(index, name.isEmpty() ? QString() : QStringLiteral(" (") + name + QLatin1Char(')'),
                            m_invocation.mode, m_key, does),
            QJsonObject { { QStringLiteral("Version"), m_key }, { QStringLiteral("Mode"), m_invocation.mode },
                { QStringLiteral("TaskIndex"), index }, { QStringLiteral("Name"), name },
                { QStringLiteral("Task"), m_assignment.task }, { QStringLiteral("TaskType"), m_assignment.taskType } });
    }
    case Command::Profile: {
        if (!reply.success)
            return fail(
                QStringLiteral("tessavine could not activate the profile %1 of %2: %3")
                    .arg(m_invocation.profile, m_key, failureReason(reply.text, QStringLiteral("ActivateProfile"))));
        // The number of writes is read from the reply text. With no match the capture is empty,
        // and toInt makes it 0, shown as "0 changes"; a single write reads "1 change".
        static const QRegularExpression written(QStringLiteral("([0-9]+) stretch"));
        const int count = written.match(reply.text).captured(1).toInt();
        return done(QStringLiteral("%1 now has the settings of its profile %2 (%3 %4 written).\n")
                        .arg(m_key, m_invocation.profile)
                        .arg(count)
                        .arg(count == 1 ? QStringLiteral("change") : QStringLiteral("changes")),
            QJsonObject { { QStringLiteral("Version"), m_key }, { QStringLiteral("Profile"), m_invocation.profile },
                { QStringLiteral("Written"), count } });
    }
    case Command::GameMode: {
        const auto state = reply.success ? objectOf(reply.text) : std::nullopt;
        if (!state)
            return fail(QStringLiteral("tessavine could not switch game mode: ")
                + failureReason(reply.text,
                    m_invocation.gameMode.isEmpty() ? QStringLiteral("GetGameMode") : QStringLiteral("SetGameMode")));
        return done(describeGameMode(*state), *state);
    }
    case Command::Music:
        if (!reply.success)
            return fail(QStringLiteral("tessavine refused the music command: ") + reply.text);
        // The player's answer does not tell whether the file plays; its state does.
        return ask(Stage::Info, request("GetMusicInfo"));
    default:
        break;
    }
    return fail(QStringLiteral("tessavine answered out of turn"));
}

Step Conversation::onInfo(const HostLine& reply)
{
    const auto info = reply.success ? objectOf(reply.text) : std::nullopt;
    if (!info)
        return fail(QStringLiteral("tessavine did not tell what its player does: ") + reply.text);
    const QString state = info->value(QLatin1String("State")).toString();
    const QString at = info->value(QLatin1String("CurTime")).toString();
    if (m_invocation.music == QLatin1String("play")) {
        // Only "playing" or "ended" counts as a file that played; any other state is reported as a
        // file the host could not play.
        if (state != QLatin1String("playing") && state != QLatin1String("ended"))
            return fail(QStringLiteral("tessavine does not play %1: it plays audio files of its application folder, "
                                       "named relative to that folder")
                            .arg(m_invocation.file));
        const QString title = info->value(QLatin1String("Title")).toString();
        return done(title.isEmpty() ? QStringLiteral("Playing %1.\n").arg(m_invocation.file)
                                    : QStringLiteral("Playing %1 (%2).\n").arg(title, m_invocation.file),
            *info);
    }
    // Pause reports the player's position only when it actually paused; otherwise it says nothing
    // was playing.
    if (m_invocation.music == QLatin1String("pause"))
        return done(state == QLatin1String("paused") ? QStringLiteral("Music paused at %1.\n").arg(at)
                                                     : QStringLiteral("No music was playing.\n"),
            *info);
    // Stop reports success whatever state the player returned.
    return done(QStringLiteral("Music stopped.\n"), *info);
}

} // namespace ctl
