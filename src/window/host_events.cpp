/*
 * Turns host-side happenings into named process messages and delivers them to the right browsers
 * of the engine client: the main browser, every registered page, the browser owning a download, or
 * the browser of the latest query. Each Push method first checks the calling thread; off the
 * object's thread it re-posts itself with copied arguments as a queued call and returns, so
 * delivery always happens on the object's thread. send looks a name up in kRoutes and converts
 * loose QVariant arguments into the matching typed Push call. The constructor connects the
 * client's navigation and download signals to the same Push methods.
 */
#include "window/host_events.h"

#include "engine/process_message.h"

#include <QMetaObject>
#include <QThread>

using engine::BrowserPtr;
using engine::ProcessMessage;

namespace {

void sendTo(const BrowserPtr& browser, const ProcessMessage& message)
{
    // A null browser, such as no main page yet, drops the message silently.
    if (browser)
        browser->sendProcessMessage(message);
}

// A message whose arguments are values in order from index 0.
ProcessMessage message(const QString& name, std::initializer_list<engine::Value> values)
{
    // Arguments are numbered by position: {a, b} sets index 0 to a and index 1 to b.
    ProcessMessage result(name);
    int index = 0;
    for (const engine::Value& value : values)
        result.setArgument(index++, value);
    return result;
}

QVariant argumentAt(const QVariantList& args, int i)
{
    // A missing argument becomes an invalid QVariant, which converts to 0, false or an empty
    // string, so a short list never reads past its end.
    return i < args.size() ? args.at(i) : QVariant();
}

// What each event a command family may raise does with its arguments.
struct EventRoute {
    QLatin1String name;
    void (*send)(HostEvents& events, const QVariantList& args);
};

// send looks names up here by exact, case-sensitive match, and a name not listed makes it return
// false. Each entry casts its arguments to the types its Push method takes, and the table holds
// twelve names.
const EventRoute kRoutes[] = {
    { QLatin1String("DevicesChanged"),
        [](HostEvents& e, const QVariantList& a) { e.PushDevicesChanged(argumentAt(a, 0).toInt()); } },
    { QLatin1String("OnDeviceData"),
        [](HostEvents& e, const QVariantList& a) { e.PushDeviceData(argumentAt(a, 0).toByteArray()); } },
    { QLatin1String("OnBrowserMsg"),
        [](HostEvents& e, const QVariantList& a) {
            e.PushBrowserMsg(argumentAt(a, 0).toString(), argumentAt(a, 1).toString());
        } },
    { QLatin1String("onSwitchVirtualDevice"), [](HostEvents& e, const QVariantList&) { e.PushSwitchVirtualDevice(); } },
    { QLatin1String("navStateChanged"),
        [](HostEvents& e, const QVariantList& a) {
            e.PushNavState(argumentAt(a, 0).toBool(), argumentAt(a, 1).toBool());
        } },
    { QLatin1String("currentPropChanged"),
        [](HostEvents& e, const QVariantList& a) {
            e.PushCurrentProp(argumentAt(a, 0).toInt(), argumentAt(a, 1).toInt());
        } },
    { QLatin1String("RefreshDownState"),
        [](HostEvents& e, const QVariantList& a) {
            // RefreshDownState raised by name goes to the main browser, whereas engine download
            // progress goes to the browser that owns the download.
            e.PushDownState(
                e.mainBrowser(), argumentAt(a, 0).toInt(), argumentAt(a, 1).toInt(), argumentAt(a, 2).toString());
        } },
    { QLatin1String("RefreshUpdateState"),
        [](HostEvents& e, const QVariantList& a) { e.PushUpdateState(argumentAt(a, 0).toString()); } },
    { QLatin1String("DeviceReapplied"),
        [](HostEvents& e, const QVariantList& a) {
            e.PushDeviceReapplied(argumentAt(a, 0).toString(), argumentAt(a, 1).toInt());
        } },
    { QLatin1String("ProfileActivated"),
        [](HostEvents& e, const QVariantList& a) {
            e.PushProfileActivated(argumentAt(a, 0).toString(), argumentAt(a, 1).toString());
        } },
    { QLatin1String("GameModeChanged"),
        [](HostEvents& e, const QVariantList& a) { e.PushGameModeChanged(argumentAt(a, 0).toString()); } },
    { QLatin1String("OnRGBMusicData"),
        [](HostEvents& e, const QVariantList& a) {
            e.PushMusicData(argumentAt(a, 0).toString(), argumentAt(a, 1).toString());
        } },
};

} // namespace

HostEvents::HostEvents(engine::BrowserClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
    // The client's loading-state signal feeds the navigation flags straight into PushNavState.
    connect(&client, &engine::BrowserClient::loadingStateChanged, this, &HostEvents::PushNavState);
    connect(&client, &engine::BrowserClient::downloadUpdated, this,
        [this](const BrowserPtr& browser, qint64 total, qint64 received, const QString& path, bool completed) {
            // Progress comes first as its own updates; a completed download adds the final (100, 100).
            // Byte counts travel as 32-bit integers.
            if (completed)
                PushDownState(browser, 100, 100, path);
            else
                PushDownState(browser, int(total), int(received), path);
        });
}

bool HostEvents::onGuiThread(std::function<void()> work)
{
    // False means the caller is already on this object's thread and should carry on. True means
    // the work was queued on that thread's event loop, and the caller must return at once.
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    return true;
}

engine::BrowserPtr HostEvents::mainBrowser() const
{
    return m_client.mainBrowser();
}

void HostEvents::PushDevicesChanged(int kind)
{
    // The queued lambda calls this same method again, which then passes the thread check and
    // delivers.
    if (onGuiThread([this, kind] { PushDevicesChanged(kind); }))
        return;
    qDebug("devicesChanged");
    sendTo(m_client.mainBrowser(), message(QStringLiteral("DevicesChanged"), { kind }));
}

QString HostEvents::deviceDataText(const QByteArray& bytes)
{
    QStringList parts;
    parts.reserve(bytes.size());
    for (char byte : bytes)
        parts.append(QString::number(quint8(byte), 16));
    return parts.join(QLatin1Char(','));
}

void HostEvents::PushDeviceData(const QByteArray& bytes)
{
    if (onGuiThread([this, bytes] { PushDeviceData(bytes); }))
        return;
    // Empty input sends nothing.
    if (bytes.isEmpty())
        return;
    ProcessMessage message(QStringLiteral("OnDeviceData"));
    // The text goes in argument 1; argument 0 is left unset.
    message.setArgument(1, deviceDataText(bytes));
    sendTo(m_client.mainBrowser(), message);
}

void HostEvents::PushBrowserMsg(const QString& text, const QString& pageUrl)
{
    if (onGuiThread([this, text, pageUrl] { PushBrowserMsg(text, pageUrl); }))
        return;
    sendToEveryPage(message(QStringLiteral("OnBrowserMsg"), { text }));
}

void HostEvents::PushGameModeChanged(const QString& state)
{
    if (onGuiThread([this, state] { PushGameModeChanged(state); }))
        return;
    sendToEveryPage(message(QStringLiteral("GameModeChanged"), { state }));
}

void HostEvents::sendToEveryPage(const ProcessMessage& message)
{
    // The main page is usually registered too; each browser hears the message once.
    QList<BrowserPtr> sent;
    if (const BrowserPtr main = m_client.mainBrowser()) {
        sendTo(main, message);
        sent.append(main);
    }
    // The registry is taken as a local map before the loop, and iteration runs over that local
    // map.
    const QMap<QString, BrowserPtr> pages = m_client.pageBrowsers();
    for (const BrowserPtr& browser : pages) {
        if (!sent.contains(browser)) {
            sendTo(browser, message);
            sent.append(browser);
        }
    }
}

void HostEvents::PushDeviceReapplied(const QString& version, int regions)
{
    if (onGuiThread([this, version, regions] { PushDeviceReapplied(version, regions); }))
        return;
    ProcessMessage message(QStringLiteral("DeviceReapplied"));
    // Indices are set explicitly: version at 0, region count at 1.
    message.setArgument(0, version);
    message.setArgument(1, regions);
    sendTo(m_client.mainBrowser(), message);
}

void HostEvents::PushProfileActivated(const QString& version, const QString& profile)
{
    if (onGuiThread([this, version, profile] { PushProfileActivated(version, profile); }))
        return;
    sendTo(m_client.mainBrowser(), message(QStringLiteral("ProfileActivated"), { version, profile }));
}

void HostEvents::PushSwitchVirtualDevice()
{
    if (onGuiThread([this] { PushSwitchVirtualDevice(); }))
        return;
    sendTo(m_client.mainBrowser(), ProcessMessage(QStringLiteral("onSwitchVirtualDevice")));
}

void HostEvents::PushNavState(bool canGoBack, bool canGoForward)
{
    if (onGuiThread([this, canGoBack, canGoForward] { PushNavState(canGoBack, canGoForward); }))
        return;
    sendTo(m_client.mainBrowser(), message(QStringLiteral("navStateChanged"), { canGoBack, canGoForward }));
}

void HostEvents::PushCurrentProp(int propIndex, int proMode)
{
    if (onGuiThread([this, propIndex, proMode] { PushCurrentProp(propIndex, proMode); }))
        return;
    sendTo(m_client.mainBrowser(), message(QStringLiteral("currentPropChanged"), { propIndex, proMode }));
}

void HostEvents::PushDownState(const BrowserPtr& browser, int total, int received, const QString& path)
{
    if (onGuiThread([this, browser, total, received, path] { PushDownState(browser, total, received, path); }))
        return;
    // Only the given browser is addressed, so each page sees only its own downloads.
    sendTo(browser, message(QStringLiteral("RefreshDownState"), { total, received, path }));
}

void HostEvents::PushUpdateState(const QString& text)
{
    if (onGuiThread([this, text] { PushUpdateState(text); }))
        return;
    // Without a listener there is no query browser, and the update state is dropped.
    if (engine::Listener* listener = m_client.listener())
        sendTo(listener->queryBrowser(), message(QStringLiteral("RefreshUpdateState"), { text }));
}

void HostEvents::PushMusicData(const QString& text, const QString& pageUrl)
{
    if (onGuiThread([this, text, pageUrl] { PushMusicData(text, pageUrl); }))
        return;
    const ProcessMessage musicData = message(QStringLiteral("OnRGBMusicData"), { text });
    const QMap<QString, BrowserPtr> pages = m_client.pageBrowsers();
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        // Only the entry whose key equals pageUrl receives it; with none registered under that key
        // nothing is sent.
        if (it.key() == pageUrl)
            sendTo(it.value(), musicData);
    }
}

bool HostEvents::send(const QString& name, const QVariantList& args)
{
    // The first route whose name matches is used, and the scan stops there.
    for (const EventRoute& route : kRoutes) {
        if (name == route.name) {
            // From another thread, the whole lookup is re-posted and true is returned at once; the
            // route then runs later on the object's thread, where the Push call passes its own
            // thread check.
            if (!onGuiThread([this, name, args] { send(name, args); }))
                route.send(*this, args);
            return true;
        }
    }
    return false;
}
