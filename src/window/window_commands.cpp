// The window-level page commands.
#include "platform/keyboard_layout.h"
#include "window/window.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

void Window::registerWindowCommands()
{
    auto& d = m_dispatcher;
    d.setHandler(QStringLiteral("LoginMain"), [this](const QJsonObject& request, const Reply&) { loginMain(request); });
    d.setHandler(QStringLiteral("loadurl"), [this](const QJsonObject& request, const Reply&) { loadUrl(request); });
    d.setHandler(QStringLiteral("goback"), [this](const QJsonObject&, const Reply& reply) {
        m_mainView->back();
        reply.success(QStringLiteral("goback"));
    });
    d.setHandler(QStringLiteral("goforward"), [this](const QJsonObject&, const Reply& reply) {
        m_mainView->forward();
        reply.success(QStringLiteral("goforward"));
    });
    d.setHandler(QStringLiteral("CloseX"), [this](const QJsonObject&, const Reply& reply) {
        // As closing the window does: hidden to the tray, or, with no tray to bring it back, the client quits.
        if (m_closeHides && !m_closeHides()) {
            oncloseApp();
            reply.success(QStringLiteral("CloseX sucess"));
            return;
        }
        hide();
        emit writeModifiedFiles();
        reply.success(QStringLiteral("CloseX sucess"));
    });
    d.setHandler(QStringLiteral("CloseApp"), [this](const QJsonObject&, const Reply& reply) {
        oncloseApp();
        reply.success(QStringLiteral("modify conf sucess"));
    });
    d.setHandler(QStringLiteral("OpenView"), [this](const QJsonObject& request, const Reply&) { openView(request); });
    d.setHandler(QStringLiteral("CloseView"), [this](const QJsonObject&, const Reply&) { closeView(); });
    d.setHandler(QStringLiteral("SendMsgToMainBrowser"), [this](const QJsonObject& request, const Reply& reply) {
        if (!request.contains(QLatin1String("Url")) || !request.contains(QLatin1String("Msg")))
            return;
        m_hostEvents.PushBrowserMsg(
            commandArgument(request, QStringLiteral("Msg")), commandArgument(request, QStringLiteral("Url")));
        reply.success(QStringLiteral("SendMsgToMainBrowser success"));
    });
    d.setHandler(QStringLiteral("SetIME"), [this](const QJsonObject&, const Reply& reply) {
        // The page asks for the US layout so typed key names match its tables.
        if (m_services.keyboard)
            m_services.keyboard->activate(QStringLiteral("us"));
        reply.success(QStringLiteral("SetIME success!"));
    });
}

void Window::loginMain(const QJsonObject& request)
{
    const QString url = commandArgument(request, QStringLiteral("Url"));
    const QString width = commandArgument(request, QStringLiteral("width"));
    const QString height = commandArgument(request, QStringLiteral("height"));
    if (url.isEmpty() || width.isEmpty() || height.isEmpty())
        return;
    const int w = width.toInt(nullptr, 10);
    const int h = height.toInt(nullptr, 10);
    hide();
    m_mainView->resize(w, h);
    m_mainView->navigateTo(QUrl(url));
    client()->setPageKey(url);
    client()->setStartupUrl(url);
    setMinimumSize(w, h);
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();
    move((screen.width() - w) / 2, (screen.height() - h) / 2);
    resize(w, h);
    // One timer for every login: a late second login restarts the wait instead of stacking timers.
    m_loginTimer.start();
}

void Window::loadUrl(const QJsonObject& request)
{
    if (!request.contains(QLatin1String("url")))
        return;
    const engine::BrowserPtr browser = client()->mainBrowser();
    if (!browser)
        return;
    // Only files of the application folder; a path that climbs out of it is not loaded.
    const QString base = QDir::cleanPath(m_services.appFolder);
    const QString path = QDir::cleanPath(m_services.appFolder + commandArgument(request, QStringLiteral("url")));
    if (path != base && !path.startsWith(base + QLatin1Char('/')))
        return;
    QString target = m_services.appFolder + commandArgument(request, QStringLiteral("url"));
    if (!target.startsWith(QLatin1Char('/')))
        target.prepend(QLatin1Char('/'));
    browser->mainFrame()->loadUrl(QStringLiteral("file://") + target);
}

void Window::openView(const QJsonObject& request)
{
    for (const char* member : { "Url", "Width", "Height" }) {
        if (!request.contains(QLatin1String(member)))
            return;
    }
    const QString url = commandArgument(request, QStringLiteral("Url"));
    client()->setPageKey(url);
    if (m_popupViews.value(url))
        return;
    auto* popup = new PopWidget(url, commandNumber(request, QStringLiteral("Width")),
        commandNumber(request, QStringLiteral("Height")), m_services.views, this);
    m_popupViews.insert(url, popup);
    connect(popup, &PopWidget::activated, this, &Window::setCurrentPopup);
    client()->setListener(popup->view());
    connect(popup->view(), &engine::View::jsMessage, this, &Window::onJsMessage);
    client()->setTopWindow(popup);
    popup->show();
}

void Window::closeView()
{
    client()->setListener(m_mainView);
    client()->setTopWindow(this);
    for (auto it = m_popupViews.begin(); it != m_popupViews.end(); ++it) {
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
