#pragma once

#include "engine/browser.h"
#include "engine/browser_client.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

// The host events pages hear: each event's name, arguments and recipients. One
// operation per event; called from another thread, an operation is re-posted to
// the GUI thread. Engine callbacks that become events (navigation state,
// download progress) are taken from the browser client.
class HostEvents : public QObject {
    Q_OBJECT
public:
    explicit HostEvents(engine::BrowserClient& client, QObject* parent = nullptr);

    // To the main browser, after the debug line "devicesChanged".
    void PushDevicesChanged(int kind);
    // To the main browser, as deviceDataText() in argument 1; nothing for no bytes.
    void PushDeviceData(const QByteArray& bytes);
    // To the main browser and each browser of the page registry, once each.
    void PushBrowserMsg(const QString& text, const QString& pageUrl);
    void PushSwitchVirtualDevice();
    // To the main browser and each browser of the page registry, once each: game mode's state as
    // JSON text {"On": bool, "Mode": -1..2, "Devices": [...]}.
    void PushGameModeChanged(const QString& state);
    // To the main browser: the device's "Version" and how many stretches were written to it again.
    void PushDeviceReapplied(const QString& version, int regions);
    // To the main browser: the device's "Version" and the name of its profile that became the active one.
    void PushProfileActivated(const QString& version, const QString& profile);
    void PushNavState(bool canGoBack, bool canGoForward);
    void PushCurrentProp(int propIndex, int proMode);
    // To the browser that owns the download.
    void PushDownState(const engine::BrowserPtr& browser, int total, int received, const QString& path);
    // To the browser of the latest query.
    void PushUpdateState(const QString& text);
    // To every browser of the page registry whose key is pageUrl.
    void PushMusicData(const QString& text, const QString& pageUrl);

    // A command family's event by name: "OnBrowserMsg" and "OnRGBMusicData" take (text, pageUrl),
    // "OnDeviceData" (bytes), "DevicesChanged" (kind), "navStateChanged" and "currentPropChanged" their two
    // values, "RefreshUpdateState" (text), "DeviceReapplied" (version, regions), "ProfileActivated" (version, profile), "RefreshDownState" (total, received, path) to the main browser,
    // "GameModeChanged" (state text) to every page.
    // False for a name the host does not send.
    bool send(const QString& name, const QVariantList& args);

    engine::BrowserPtr mainBrowser() const;

    // The text an "OnDeviceData" event carries for bytes: lower-case hexadecimal, joined by ",".
    static QString deviceDataText(const QByteArray& bytes);

private:
    bool onGuiThread(std::function<void()> work);
    // The main browser and every browser of the page registry hear the message once each.
    void sendToEveryPage(const engine::ProcessMessage& message);

    engine::BrowserClient& m_client;
};
