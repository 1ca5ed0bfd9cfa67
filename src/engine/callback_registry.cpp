#include "engine/callback_registry.h"

namespace engine {

const QStringList& CallbackRegistry::eventNames()
{
    static const QStringList names {
        QStringLiteral("mouseMove"),
        QStringLiteral("DevicesChanged"),
        QStringLiteral("OnDeviceData"),
        QStringLiteral("macroItem"),
        QStringLiteral("currentPropChanged"),
        QStringLiteral("navStateChanged"),
        QStringLiteral("OnBrowserMsg"),
        QStringLiteral("onSwitchVirtualDevice"),
        QStringLiteral("OnRGBMusicData"),
        QStringLiteral("RefreshDownState"),
        QStringLiteral("RefreshUpdateState"),
        // Beyond the pages' own list: settings put back on a device that had lost them.
        QStringLiteral("DeviceReapplied"),
        // ... and a device's active profile changed (saved, activated, or switched by the program in front).
        QStringLiteral("ProfileActivated"),
        // ... and game mode was turned on or off, changed its mode or took or lost a device.
        QStringLiteral("GameModeChanged"),
    };
    return names;
}

bool CallbackRegistry::isEventName(const QString& name)
{
    return eventNames().contains(name, Qt::CaseSensitive);
}

bool CallbackRegistry::add(const QString& name, int browserId, quint64 context, PageCallback callback)
{
    const auto key = qMakePair(name, browserId);
    if (m_entries.contains(key) || !callback)
        return false;
    m_entries.insert(key, Entry { context, std::move(callback) });
    return true;
}

bool CallbackRegistry::deliver(const ProcessMessage& message, int browserId) const
{
    if (m_entries.isEmpty() || !isEventName(message.name()))
        return false;
    const auto it = m_entries.constFind(qMakePair(message.name(), browserId));
    if (it == m_entries.constEnd())
        return false;
    // A copy: the callback may navigate and so release its own entry.
    const PageCallback callback = it->callback;
    const std::optional<bool> handled = callback(message.name(), toPageArguments(message.arguments()));
    return handled.value_or(false);
}

void CallbackRegistry::releaseContext(quint64 context)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->context == context)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

bool CallbackRegistry::contains(const QString& name, int browserId) const
{
    return m_entries.contains(qMakePair(name, browserId));
}

} // namespace engine
