#include "engine/browser_client.h"

#include "engine/callback_registry.h"

#include <QMetaObject>
#include <QThread>

#include <limits>

namespace engine {

QEvent::Type MessageEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

namespace {
const QString kMoveWindow = QStringLiteral("MoveWindow");
const QString kMinimise = QStringLiteral("{\"FuncName\":\"MinisizeWindow\"}");
} // namespace

QVector<int> parseMoveNumbers(const QString& text)
{
    QVector<int> numbers;
    int i = 0;
    const int n = text.size();
    while (true) {
        while (i < n && text[i].isSpace())
            ++i;
        int start = i;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            ++i;
        const int digitsStart = i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++i;
        if (i == digitsStart)
            break;
        bool ok = false;
        const qlonglong value = text.midRef(start, i - start).toLongLong(&ok);
        if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            break;
        numbers.append(int(value));
        if (i < n && text[i] == QLatin1Char(','))
            ++i;
    }
    return numbers;
}

BrowserClient::BrowserClient(WindowPlacement* placement, QObject* parent)
    : QObject(parent)
    , m_placement(placement)
{
    m_router.addHandler(this);
}

BrowserClient::~BrowserClient()
{
    m_router.removeHandler(this);
}

void BrowserClient::onAfterCreated(const BrowserPtr& browser)
{
    if (!browser)
        return;
    if (!m_mainBrowser) {
        m_mainBrowser = browser;
        m_mainBrowserId = browser->identifier();
        if (m_listener)
            m_listener->setQueryBrowser(browser);
    }
    if (browser->isPopup())
        m_popupBrowsers.append(browser);
    ++m_browserCount;
    if (m_listener)
        m_listener->browserCreated(browser);
}

void BrowserClient::onBeforeClose(const BrowserPtr& browser)
{
    if (!browser)
        return;
    m_router.browserClosed(browser);
    for (auto it = m_pageBrowsers.begin(); it != m_pageBrowsers.end(); ++it) {
        if (*it == browser) {
            m_pageBrowsers.erase(it);
            break;
        }
    }
    if (browser == m_mainBrowser)
        m_mainBrowser.reset();
    else
        m_popupBrowsers.removeAll(browser);
    if (m_listener && m_listener->queryBrowser() == browser)
        m_listener->setQueryBrowser({});
    if (m_browserCount > 0)
        --m_browserCount;
    if (m_browserCount == 0)
        m_router.cancelPending();
}

void BrowserClient::onLoadEnd(const BrowserPtr& browser)
{
    if (browser && !m_pageBrowsers.contains(m_pageKey))
        m_pageBrowsers.insert(m_pageKey, browser);
}

void BrowserClient::onLoadingStateChange(const BrowserPtr& browser, bool canGoBack, bool canGoForward)
{
    Q_UNUSED(browser)
    PushNavState(canGoBack, canGoForward);
}

void BrowserClient::listenerDestroyed(Listener* listener)
{
    if (m_listener == listener)
        m_listener = nullptr;
}

bool BrowserClient::onQuery(const BrowserPtr& browser, qint64 queryId, const QString& request, bool persistent,
    const QueryCallbackPtr& callback)
{
    Q_UNUSED(queryId)
    Q_UNUSED(persistent)
    if (browser && browser->hostWidget())
        setTopWindow(browser->hostWidget()->window());

    if (request.startsWith(kMoveWindow)) {
        const QVector<int> numbers = parseMoveNumbers(request.mid(kMoveWindow.size() + 1));
        if (numbers.size() == 4) {
            if (m_placement && m_topWindow)
                m_placement->moveWindow(m_topWindow, numbers[0], numbers[1], numbers[2], numbers[3]);
            callback->success(QString());
        }
        return true;
    }
    if (request == kMinimise) {
        if (m_placement && m_topWindow)
            m_placement->toggleMinimized(m_topWindow);
        return true;
    }
    // Recorded first: the command may run at once and make another view the listener.
    if (Listener* listener = m_listener) {
        listener->setQueryBrowser(browser);
        listener->deliverPageMessage(std::make_unique<MessageEvent>(request, callback));
    }
    return true;
}

bool BrowserClient::onGuiThread(std::function<void()> work)
{
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    return true;
}

void BrowserClient::send(const BrowserPtr& browser, const ProcessMessage& message)
{
    if (browser)
        browser->sendProcessMessage(message);
}

void BrowserClient::PushDevicesChanged(int kind)
{
    if (onGuiThread([this, kind] { PushDevicesChanged(kind); }))
        return;
    qDebug("devicesChanged");
    ProcessMessage message(QStringLiteral("DevicesChanged"));
    message.setArgument(0, kind);
    send(m_mainBrowser, message);
}

QString BrowserClient::deviceDataText(const QByteArray& bytes)
{
    QStringList parts;
    parts.reserve(bytes.size());
    for (char byte : bytes)
        parts.append(QString::number(quint8(byte), 16));
    return parts.join(QLatin1Char(','));
}

void BrowserClient::PushDeviceData(const QByteArray& bytes)
{
    if (onGuiThread([this, bytes] { PushDeviceData(bytes); }))
        return;
    if (bytes.isEmpty())
        return;
    ProcessMessage message(QStringLiteral("OnDeviceData"));
    message.setArgument(1, deviceDataText(bytes));
    send(m_mainBrowser, message);
}

void BrowserClient::PushBrowserMsg(const QString& text, const QString& pageUrl)
{
    if (onGuiThread([this, text, pageUrl] { PushBrowserMsg(text, pageUrl); }))
        return;
    ProcessMessage message(QStringLiteral("OnBrowserMsg"));
    message.setArgument(0, text);
    // The main page is usually registered too; each browser hears the message once.
    QList<BrowserPtr> sent;
    if (m_mainBrowser) {
        send(m_mainBrowser, message);
        sent.append(m_mainBrowser);
    }
    const QMap<QString, BrowserPtr> pages = m_pageBrowsers;
    for (const BrowserPtr& browser : pages) {
        if (!sent.contains(browser)) {
            send(browser, message);
            sent.append(browser);
        }
    }
}

void BrowserClient::PushSwitchVirtualDevice()
{
    if (onGuiThread([this] { PushSwitchVirtualDevice(); }))
        return;
    send(m_mainBrowser, ProcessMessage(QStringLiteral("onSwitchVirtualDevice")));
}

void BrowserClient::PushNavState(bool canGoBack, bool canGoForward)
{
    if (onGuiThread([this, canGoBack, canGoForward] { PushNavState(canGoBack, canGoForward); }))
        return;
    ProcessMessage message(QStringLiteral("navStateChanged"));
    message.setArgument(0, canGoBack);
    message.setArgument(1, canGoForward);
    send(m_mainBrowser, message);
}

void BrowserClient::PushCurrentProp(int propIndex, int proMode)
{
    if (onGuiThread([this, propIndex, proMode] { PushCurrentProp(propIndex, proMode); }))
        return;
    ProcessMessage message(QStringLiteral("currentPropChanged"));
    message.setArgument(0, propIndex);
    message.setArgument(1, proMode);
    send(m_mainBrowser, message);
}

void BrowserClient::PushDownState(const BrowserPtr& browser, int total, int received, const QString& path)
{
    if (onGuiThread([this, browser, total, received, path] { PushDownState(browser, total, received, path); }))
        return;
    ProcessMessage message(QStringLiteral("RefreshDownState"));
    message.setArgument(0, total);
    message.setArgument(1, received);
    message.setArgument(2, path);
    send(browser, message);
}

void BrowserClient::PushUpdateState(const QString& text)
{
    if (onGuiThread([this, text] { PushUpdateState(text); }))
        return;
    ProcessMessage message(QStringLiteral("RefreshUpdateState"));
    message.setArgument(0, text);
    if (m_listener)
        send(m_listener->queryBrowser(), message);
}

void BrowserClient::PushMusicData(const QString& text, const QString& pageUrl)
{
    if (onGuiThread([this, text, pageUrl] { PushMusicData(text, pageUrl); }))
        return;
    ProcessMessage message(QStringLiteral("OnRGBMusicData"));
    message.setArgument(0, text);
    const QMap<QString, BrowserPtr> pages = m_pageBrowsers;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        if (it.key() == pageUrl)
            send(it.value(), message);
    }
}

bool BrowserClient::pushHostEvent(const QString& name, const QVariantList& args)
{
    // The host sends every listed event but the two only pages would raise.
    if (!CallbackRegistry::isEventName(name) || name == QLatin1String("mouseMove")
        || name == QLatin1String("macroItem"))
        return false;
    if (onGuiThread([this, name, args] { pushHostEvent(name, args); }))
        return true;
    const auto arg = [&args](int i) { return i < args.size() ? args.at(i) : QVariant(); };
    if (name == QLatin1String("DevicesChanged"))
        PushDevicesChanged(arg(0).toInt());
    else if (name == QLatin1String("OnDeviceData"))
        PushDeviceData(arg(0).toByteArray());
    else if (name == QLatin1String("OnBrowserMsg"))
        PushBrowserMsg(arg(0).toString(), arg(1).toString());
    else if (name == QLatin1String("onSwitchVirtualDevice"))
        PushSwitchVirtualDevice();
    else if (name == QLatin1String("navStateChanged"))
        PushNavState(arg(0).toBool(), arg(1).toBool());
    else if (name == QLatin1String("currentPropChanged"))
        PushCurrentProp(arg(0).toInt(), arg(1).toInt());
    else if (name == QLatin1String("RefreshDownState"))
        PushDownState(m_mainBrowser, arg(0).toInt(), arg(1).toInt(), arg(2).toString());
    else if (name == QLatin1String("RefreshUpdateState"))
        PushUpdateState(arg(0).toString());
    else if (name == QLatin1String("OnRGBMusicData"))
        PushMusicData(arg(0).toString(), arg(1).toString());
    return true;
}

} // namespace engine
