/*
 * Builds the main window: it unpacks the profile package, creates and navigates the main view, and
 * wires the view's page messages to onJsMessage. Each message is parsed once. Maximise and restore
 * are handled here against whichever window the client marks as top. Every other command object
 * goes through dofunc to the dispatcher, which registerWindowCommands fills. Activation makes this
 * window the client's listener and top window again, and closing only hides it.
 */
#include "window/window.h"

#include "window/package/package_extractor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>

// Off unless asked for (QT_LOGGING_RULES="tessavine.dispatch.debug=true"): one line per request is too dear by default.
Q_LOGGING_CATEGORY(lcDispatch, "tessavine.dispatch", QtInfoMsg)

namespace {
constexpr int kWidth = 1160;
constexpr int kHeight = 720;
} // namespace

QString Window::startAddress()
{
    return QStringLiteral("http://app.tessavine.local/local/tessavine/client.html");
}

QString Window::windowTitleText()
{
    return QStringLiteral("Tessavine电竞");
}

Window::Window(const WindowServices& services)
    : PsMainWindow(nullptr)
    , m_services(services)
    , m_hostEvents(*services.client)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(windowTitleText());
    unpackProfiles();

    // No maximum size: the shell resizes and maximises the window; the page's minimum stays.
    resize(kWidth, kHeight);
    setWindowOpacity(1.0);
    setAttribute(Qt::WA_MouseTracking);

    client()->setPageKey(startAddress());
    client()->setStartupUrl(startAddress());
    m_mainView = m_services.views->createView(this);
    m_mainView->resize(kWidth, kHeight);
    m_mainView->navigateTo(QUrl(startAddress()));
    // The minimum equals the starting size, so the window never shrinks below 1160x720.
    setMinimumSize(kWidth, kHeight);

    connect(m_mainView, &engine::View::jsMessage, this, &Window::onJsMessage);
    installEventFilter(this);
    // Ctrl+Q quits from any page, the pop-up views included, the way "CloseApp" does.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &Window::oncloseApp);

    // LoginMain starts this single-shot timer, and the window shows one second after the last
    // login.
    m_loginTimer.setSingleShot(true);
    m_loginTimer.setInterval(1000);
    connect(&m_loginTimer, &QTimer::timeout, this, &Window::LoginWindow);
    registerWindowCommands();
}

Window::~Window()
{
    // QPointer skips pop-ups that are already destroyed, for example by CloseView.
    for (const QPointer<PopWidget>& popup : qAsConst(m_popupViews)) {
        if (popup)
            popup->deleteLater();
    }
}

QList<engine::View*> Window::pageViews() const
{
    QList<engine::View*> views { m_mainView };
    for (const QPointer<PopWidget>& popup : m_popupViews) {
        if (popup && popup->view())
            views.append(popup->view());
    }
    return views;
}

QString Window::themeFolder() const
{
    return m_services.appFolder + QStringLiteral("theme");
}

QString Window::pageFolder() const
{
    const QString address = startAddress();
    const QString local = QStringLiteral("/local/");
    // Takes the text after "/local/" and removes the final "/name.html". An address ending in
    // "/local/a/b.html" gives "a", so the result is themeFolder() + "/a".
    QString page = address.mid(address.indexOf(local) + local.size());
    page.remove(QRegularExpression(QStringLiteral("/[^/]*.html")));
    return themeFolder() + QLatin1Char('/') + page;
}

void Window::unpackProfiles()
{
    // Nothing is unpacked without an existing temp folder. A failed extraction is only logged, so
    // the window still starts.
    if (m_services.tempFolder.isEmpty() || !QFileInfo(m_services.tempFolder).isDir())
        return;
    package::ExtractOptions options;
    options.variant = package::Variant::Theme;
    options.source = m_services.profilePackage.isEmpty() ? m_services.appFolder + QStringLiteral("theme.dat")
                                                         : m_services.profilePackage;
    options.targetBase = QDir::toNativeSeparators(m_services.tempFolder);
    const package::ExtractResult result = package::extract(options);
    if (!result.ok)
        qDebug("profile package not unpacked: %s", qPrintable(result.error));
}

void Window::onJsMessage(const QString& text, const engine::QueryCallbackPtr& callback)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // One copy of the object and one lookup of its name: a member that is there is never undefined.
    const QJsonObject request = document.object();
    const QJsonValue funcValue = request.value(QLatin1String("FuncName"));
    // A message is a command only when it parses as a JSON object with a FuncName member. Anything
    // else, plain text included, can still maximise or restore but never reaches the dispatcher.
    const bool isCommand
        = error.error == QJsonParseError::NoError && document.isObject() && !funcValue.isUndefined();
    const QString funcName = isCommand ? commandArgumentText(funcValue) : QString();

    switch (geometryCommand(text, isCommand, funcName)) {
    case GeometryCommand::Maximise:
        // The target is the client's current top window, which may be a pop-up. Only the main
        // window uses the shell; other windows are set to the primary screen's available area.
        if (QWidget* target = client()->topWindow(); target == this) {
            // The main window maximises through its shell: the available area, no shadow.
            m_savedGeometry = normalGeometry();
            maximiseWindow();
        } else if (target && QGuiApplication::primaryScreen()) {
            // One saved rectangle serves every window, so restore applies the last one saved to
            // whatever window is now on top.
            m_savedGeometry = target->geometry();
            target->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        }
        return;
    case GeometryCommand::Restore:
        // The shell restores the main window only when it reports it maximised. Otherwise the top
        // window, the main window included, takes the saved rectangle.
        if (QWidget* target = client()->topWindow(); target == this && isShellMaximised())
            restoreWindow();
        else if (target)
            target->setGeometry(m_savedGeometry);
        return;
    case GeometryCommand::None:
        break;
    }
    if (!isCommand)
        return;
    qCDebug(lcDispatch, "funcname====%s", qPrintable(funcName));
    dofunc(funcName, request, callback);
}

void Window::dofunc(const QString& funcname, const QJsonObject& args, engine::QueryCallbackPtr callback)
{
    // The Reply wraps the callback, and the dispatcher picks the routed method by name.
    m_dispatcher.dispatch(funcname, args, Reply(std::move(callback)));
}

void Window::onHostEvent(const QString& name, const QVariantList& args)
{
    // The pages get the event first, then the listeners of hostEventSent.
    m_hostEvents.send(name, args);
    emit hostEventSent(name, args);
}

void Window::LoginWindow()
{
    show();
}

void Window::oncloseApp()
{
    emit writeModifiedFiles();
    emit quitRequested();
}

void Window::onCurrentPropChanged(int propIndex, int proMode)
{
    m_hostEvents.PushCurrentProp(propIndex, proMode);
}

void Window::showMouseConf()
{
    m_hostEvents.PushSwitchVirtualDevice();
}

void Window::resizeEvent(QResizeEvent* event)
{
    // Keeps the main view filling the window.
    if (m_mainView)
        m_mainView->resize(event->size());
    QWidget::resizeEvent(event);
}

void Window::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window alive; quitting goes through oncloseApp instead.
    hide();
    event->ignore();
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    // Each activation hands the listener and top-window roles back to this window, undoing
    // OpenView's switch to a pop-up. Returning true stops the activation event here.
    if (watched == this && event->type() == QEvent::WindowActivate) {
        client()->setListener(m_mainView);
        client()->setTopWindow(this);
        return true;
    }
    return PsMainWindow::eventFilter(watched, event);
}
