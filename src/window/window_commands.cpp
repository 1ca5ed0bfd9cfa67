// The window-level page commands.
#include "platform/keyboard_layout.h"
#include "window/window.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

// Each name is matched exactly against the page's FuncName. A new command needs a private method
// with this signature and one route line here.
void Window::registerWindowCommands()
{
    // Routed as every command family's are: one method per command.
    m_dispatcher.route(QStringLiteral("LoginMain"), this, &Window::LoginMain);
    m_dispatcher.route(QStringLiteral("loadurl"), this, &Window::loadurl);
    m_dispatcher.route(QStringLiteral("goback"), this, &Window::goback);
    m_dispatcher.route(QStringLiteral("goforward"), this, &Window::goforward);
    m_dispatcher.route(QStringLiteral("CloseX"), this, &Window::CloseX);
    m_dispatcher.route(QStringLiteral("CloseApp"), this, &Window::CloseApp);
    m_dispatcher.route(QStringLiteral("OpenView"), this, &Window::OpenView);
    m_dispatcher.route(QStringLiteral("CloseView"), this, &Window::CloseView);
    m_dispatcher.route(QStringLiteral("SendMsgToMainBrowser"), this, &Window::SendMsgToMainBrowser);
    m_dispatcher.route(QStringLiteral("SetIME"), this, &Window::SetIME);
}

void Window::goback(const QJsonObject&, ReplyFn reply)
{
    // Always navigates the main view, whichever view sent the command.
    m_mainView->back();
    reply(true, QStringLiteral("goback"));
}

void Window::goforward(const QJsonObject&, ReplyFn reply)
{
    m_mainView->forward();
    reply(true, QStringLiteral("goforward"));
}

void Window::CloseX(const QJsonObject&, ReplyFn reply)
{
    // As closing the window does: hidden to the tray, or, with no tray to bring it back, the client quits.
    if (m_closeHides && !m_closeHides()) {
        oncloseApp();
        reply(true, QStringLiteral("CloseX sucess"));
        return;
    }
    // Reached when no hook is set or the hook returns true: the window hides and changed page
    // files are written, but the client keeps running.
    hide();
    emit writeModifiedFiles();
    reply(true, QStringLiteral("CloseX sucess"));
}

void Window::CloseApp(const QJsonObject&, ReplyFn reply)
{
    oncloseApp();
    reply(true, QStringLiteral("modify conf sucess"));
}

void Window::SendMsgToMainBrowser(const QJsonObject& request, ReplyFn reply)
{
    // Both members are required; without them no reply is sent at all.
    if (!request.contains(QLatin1String("Url")) || !request.contains(QLatin1String("Msg")))
        return;
    m_hostEvents.PushBrowserMsg(
        commandArgument(request, QStringLiteral("Msg")), commandArgument(request, QStringLiteral("Url")));
    reply(true, QStringLiteral("SendMsgToMainBrowser success"));
}

void Window::SetIME(const QJsonObject&, ReplyFn reply)
{
    // The page asks for the US layout so typed key names match its tables.
    if (m_services.keyboard)
        m_services.keyboard->activate(QStringLiteral("us"));
    reply(true, QStringLiteral("SetIME success!"));
}

void Window::LoginMain(const QJsonObject& request, ReplyFn)
{
    const QString url = commandArgument(request, QStringLiteral("Url"));
    const QString width = commandArgument(request, QStringLiteral("width"));
    const QString height = commandArgument(request, QStringLiteral("height"));
    // All three members are required. This command never replies, whether it succeeds or not.
    if (url.isEmpty() || width.isEmpty() || height.isEmpty())
        return;
    // A width or height that is not a number gives 0, and that 0 reaches the view, the minimum
    // size and the window size.
    const int w = width.toInt(nullptr, 10);
    const int h = height.toInt(nullptr, 10);
    // Hidden while the view resizes and loads, and shown again by the login timer.
    hide();
    m_mainView->resize(w, h);
    m_mainView->navigateTo(QUrl(url));
    client()->setPageKey(url);
    client()->setStartupUrl(url);
    setMinimumSize(w, h);
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();
    // Centred on the primary screen: a 1920x1080 screen and an 800x600 page put the window at
    // (560, 240).
    move((screen.width() - w) / 2, (screen.height() - h) / 2);
    resize(w, h);
    // One timer for every login: a late second login restarts the wait instead of stacking timers.
    m_loginTimer.start();
}

void Window::loadurl(const QJsonObject& request, ReplyFn)
{
    if (!request.contains(QLatin1String("url")))
        return;
    const engine::BrowserPtr browser = client()->mainBrowser();
    if (!browser)
        return;
    // Only files of the application folder; a path that climbs out of it is not loaded.
    const QString base = QDir::cleanPath(m_services.appFolder);
    const QString path = QDir::cleanPath(m_services.appFolder + commandArgument(request, QStringLiteral("url")));
    // With the folder "/app/", base is "/app", and the url "../etc/x" cleans to "/etc/x", which is
    // refused.
    if (path != base && !path.startsWith(base + QLatin1Char('/')))
        return;
    QString target = m_services.appFolder + commandArgument(request, QStringLiteral("url"));
    if (!target.startsWith(QLatin1Char('/')))
        target.prepend(QLatin1Char('/'));
    browser->mainFrame()->loadUrl(QStringLiteral("file://") + target);
}

void Window::OpenView(const QJsonObject& request, ReplyFn)
{
    // All three members must exist; the url is the key of the pop-up map.
    for (const char* member : { "Url", "Width", "Height" }) {
        if (!request.contains(QLatin1String(member)))
            return;
    }
    const QString url = commandArgument(request, QStringLiteral("Url"));
    // The page key changes to the url even when a pop-up for it already exists and nothing else
    // happens.
    client()->setPageKey(url);
    // A live pop-up for the same url is not opened twice. A destroyed one leaves a null QPointer,
    // so a new pop-up replaces its entry.
    if (m_popupViews.value(url))
        return;
    auto* popup = new PopWidget(url, commandNumber(request, QStringLiteral("Width")),
        commandNumber(request, QStringLiteral("Height")), m_services.views, this);
    m_popupViews.insert(url, popup);
    // Activating a pop-up records it as current, and CloseView closes that one.
    connect(popup, &PopWidget::activated, this, &Window::setCurrentPopup);
    // The new pop-up becomes listener and top window, and its page messages reach the same
    // onJsMessage.
    client()->setListener(popup->view());
    connect(popup->view(), &engine::View::jsMessage, this, &Window::onJsMessage);
    client()->setTopWindow(popup);
    popup->show();
}

void Window::CloseView(const QJsonObject&, ReplyFn)
{
    // The pop-up closed is the one last activated, not one named by the request. The listener and
    // top window return to the main view first.
    client()->setListener(m_mainView);
    client()->setTopWindow(this);
    for (auto it = m_popupViews.begin(); it != m_popupViews.end(); ++it) {
        // The map is keyed by url, so the entry is found by pointer, and at most one entry is
        // removed.
        if (it.value() == m_currentPopup) {
            m_popupViews.erase(it);
            break;
        }
    }
    if (m_currentPopup) {
        m_currentPopup->deleteLater();
        m_currentPopup = nullptr;
    }
}
