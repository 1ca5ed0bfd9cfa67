/*
 * Routes StartWithDesktop to AutostartEntry. The command applies "Enable" when it is "1" or "0",
 * then answers with the entry's state as read back from disk.
 */
#include "install/autostart_commands.h"

#include "install/autostart_entry.h"

AutostartCommands::AutostartCommands(const AutostartEntry& entry, QObject* parent)
    : QObject(parent)
    , m_entry(entry)
{
}

void AutostartCommands::StartWithDesktop(const QJsonObject& request, ReplyFn reply)
{
    const QString enable = commandArgument(request, QStringLiteral("Enable"));
    if (enable == QLatin1String("1") || enable == QLatin1String("0")) {
        QString error;
        if (!m_entry.setEnabled(enable == QLatin1String("1"), &error)) {
            // The detailed error goes only to the debug log; the page gets the fixed failure text.
            qDebug("autostart entry not changed: %s", qPrintable(error));
            reply(false, QStringLiteral("StartWithDesktop failed"));
            return;
        }
    }
    // Read after any change, so a file whose text differs from the expected entry reports "0".
    reply(true, m_entry.isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
}

void AutostartCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("StartWithDesktop"), this, &AutostartCommands::StartWithDesktop);
}
