#pragma once

#include "commands/command_dispatcher.h"
#include "engine/browser_client.h"
#include "engine/view.h"
#include "window/host_events.h"
#include "window/pop_widget.h"
#include "window/shell/ps_main_window.h"
#include "window/text_commands.h"

#include <QMap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

class KeyboardLayout;

// What the window works with, chosen by the composition root.
struct WindowServices {
    engine::BrowserClient* client = nullptr;
    engine::ViewFactory* views = nullptr;
    KeyboardLayout* keyboard = nullptr;
    QString appFolder; // the application folder, ending in "/"
    QString tempFolder; // where the profile package is unpacked; empty: not unpacked
    QString profilePackage; // the profile package "theme.dat"; empty: the application folder's
};

// The client's one main window: the main view, the pop-up views, and the page
// command dispatcher with the window-level commands. Command families plug
// into dispatcher(); their host events come in through onHostEvent.
class Window : public PsMainWindow {
    Q_OBJECT
public:
    static QString startAddress();
    // The title the instance channel looks for when it activates a running client.
    static QString windowTitleText();

    explicit Window(const WindowServices& services);
    ~Window() override;

    CommandDispatcher& dispatcher() { return m_dispatcher; }
    engine::View* mainView() const { return m_mainView; }
    // Every view showing a page: the main view, then the pop-up views.
    QList<engine::View*> pageViews() const;
    engine::BrowserClient* client() const { return m_services.client; }
    HostEvents& hostEvents() { return m_hostEvents; }
    QString themeFolder() const;
    QString pageFolder() const;
    QMap<QString, QPointer<PopWidget>> popupViews() const { return m_popupViews; }
    PopWidget* currentPopup() const { return m_currentPopup; }
    QRect savedGeometry() const { return m_savedGeometry; }
    // Whether closing hides the window (true) or quits; unset, it hides. "CloseX" asks it.
    void setCloseHides(std::function<bool()> hides) { m_closeHides = std::move(hides); }

signals:
    // Asks the file family to write the page files changed since the last write.
    void writeModifiedFiles();
    // Asks the application to end.
    void quitRequested();
    // A command family's host event, after it went to the pages it is meant for.
    void hostEventSent(const QString& name, const QVariantList& args);

public slots:
    void onJsMessage(const QString& text, const engine::QueryCallbackPtr& callback);
    void dofunc(const QString& funcname, const QJsonObject& args, engine::QueryCallbackPtr callback);
    // A command family's host event, sent to the pages it is meant for.
    void onHostEvent(const QString& name, const QVariantList& args);
    void LoginWindow();
    void onshowWidget() { show(); }
    void oncloseApp();
    void onCurrentPropChanged(int propIndex, int proMode);
    void showMouseConf();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void registerWindowCommands();
    void unpackProfiles();
    void setCurrentPopup(PopWidget* popup) { m_currentPopup = popup; }

    // The window's own page commands, routed as every family's are (window_commands.cpp).
    void LoginMain(const QJsonObject& request, ReplyFn reply);
    void loadurl(const QJsonObject& request, ReplyFn reply);
    void goback(const QJsonObject& request, ReplyFn reply);
    void goforward(const QJsonObject& request, ReplyFn reply);
    void CloseX(const QJsonObject& request, ReplyFn reply);
    void CloseApp(const QJsonObject& request, ReplyFn reply);
    void OpenView(const QJsonObject& request, ReplyFn reply);
    void CloseView(const QJsonObject& request, ReplyFn reply);
    void SendMsgToMainBrowser(const QJsonObject& request, ReplyFn reply);
    void SetIME(const QJsonObject& request, ReplyFn reply);

    WindowServices m_services;
    CommandDispatcher m_dispatcher;
    HostEvents m_hostEvents;
    engine::View* m_mainView = nullptr;
    QMap<QString, QPointer<PopWidget>> m_popupViews;
    QPointer<PopWidget> m_currentPopup;
    QRect m_savedGeometry;
    QTimer m_loginTimer;
    std::function<bool()> m_closeHides;
};
