/*
 * Answers questions about the running machine by looking each time: sysfs and /dev for HID nodes
 * and uinput, udev rule folders for the project's rule file, an X connection for the display and
 * the XEmbed tray, the session bus for tray and notification services, the sound server's socket,
 * and loading the device library. Only the folder layout given at construction is kept, so no
 * answer is cached between calls.
 */
#include "platform/linux/linux_system_probe.h"

#include "platform/linux/x11_display.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLocalSocket>
#include <QRegularExpression>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

namespace {

const QString kRuleName = QStringLiteral("70-tessavine.rules");
// Bounds each D-Bus call and the socket connect; onSessionBus can make two calls, so it may wait
// up to two seconds.
constexpr int kBusTimeoutMs = 1000;

bool mayUse(const QString& path, int mode)
{
    // access() checks with the process's real user and group ids and follows symlinks.
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// Whether a name is owned on the session bus, or can be started there, asked with a short timeout.
bool onSessionBus(const QString& service, bool activatable)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Both questions go to the bus daemon; a timeout or error comes back as an error message,
    // which fails the ReplyMessage tests below.
    const auto ask = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, kBusTimeoutMs);
    };
    const QDBusMessage owned = ask(QStringLiteral("NameHasOwner"), { service });
    if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool())
        return true;
    // Activatable names are asked for only when nobody owns the name, so an owned name costs one
    // call.
    if (!activatable)
        return false;
    const QDBusMessage names = ask(QStringLiteral("ListActivatableNames"), {});
    return names.type() == QDBusMessage::ReplyMessage && names.arguments().value(0).toStringList().contains(service);
}

bool answers(const QString& socketPath)
{
    // A missing socket fails at once, without a connect attempt.
    if (!QFileInfo::exists(socketPath))
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // Only the connection is tested; nothing is sent.
    return socket.waitForConnected(kBusTimeoutMs);
}

} // namespace

LinuxSystemProbe::LinuxSystemProbe(Folders folders)
    : m_folders(std::move(folders))
{
}

QList<SystemProbe::HidNode> LinuxSystemProbe::hidrawNodes() const
{
    // uevent holds "HID_ID=0003:0000258A:00000033": bus, vendor, product.
    static const QRegularExpression hidId(QStringLiteral("^HID_ID=[0-9A-Fa-f]+:([0-9A-Fa-f]+):([0-9A-Fa-f]+)$"),
        QRegularExpression::MultilineOption);
    QList<HidNode> nodes;
    const QDir folder(m_folders.sysClassHidraw);
    // Sorted by name, so hidraw10 comes before hidraw2.
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        QFile uevent(folder.filePath(name + QStringLiteral("/device/uevent")));
        if (!uevent.open(QIODevice::ReadOnly))
            continue;
        // For "HID_ID=0003:0000258A:00000033" the captures are 0000258A and 00000033, giving
        // vendor 0x258A and product 0x33; a uevent without a HID_ID line skips the node.
        const QRegularExpressionMatch match = hidId.match(QString::fromUtf8(uevent.readAll()));
        if (!match.hasMatch())
            continue;
        HidNode node;
        // Built from the sysfs name, e.g. hidraw3 → /dev/hidraw3, without checking the node
        // exists; a missing node reads as not accessible.
        node.node = m_folders.dev + QLatin1Char('/') + name;
        node.vendorId = quint16(match.captured(1).toUInt(nullptr, 16));
        node.productId = quint16(match.captured(2).toUInt(nullptr, 16));
        node.accessible = mayUse(node.node, R_OK | W_OK);
        nodes.append(node);
    }
    return nodes;
}

QStringList LinuxSystemProbe::udevRules() const
{
    QStringList found;
    for (const QString& folder : m_folders.udevRules) {
        const QString rule = folder + QLatin1Char('/') + kRuleName;
        // Every folder is checked and every hit kept, so a rule present in two folders is listed
        // twice.
        if (QFileInfo(rule).isFile())
            found.append(rule);
    }
    return found;
}

SystemProbe::Access LinuxSystemProbe::uinput() const
{
    const QString node = m_folders.dev + QStringLiteral("/uinput");
    // Missing, Granted or Denied: write access is all uinput needs here.
    if (!QFileInfo::exists(node))
        return Access::Missing;
    return mayUse(node, W_OK) ? Access::Granted : Access::Denied;
}

SystemProbe::Display LinuxSystemProbe::display() const
{
    Display screen;
    screen.x11Name = qEnvironmentVariable("DISPLAY");
    // Wayland is judged only by the variable; X reachability needs a real connection, closed again
    // at once.
    screen.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!screen.x11Name.isEmpty()) {
        if (::Display* x = openX11Display()) {
            screen.x11Reachable = true;
            closeX11Display(x);
        }
    }
    return screen;
}

bool LinuxSystemProbe::trayHost() const
{
    if (onSessionBus(QStringLiteral("org.kde.StatusNotifierWatcher"), false))
        return true;
    // An XEmbed tray owns the selection _NET_SYSTEM_TRAY_S<screen>.
    ::Display* x = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : openX11Display();
    if (!x)
        return false;
    // The opened display's default screen picks the selection, e.g. screen 0 →
    // _NET_SYSTEM_TRAY_S0.
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(x));
    // False lets XInternAtom create the atom if absent; a fresh atom has no owner, so the answer
    // is then false.
    const Atom atom = XInternAtom(x, selection.constData(), False);
    const bool owned = XGetSelectionOwner(x, atom) != None;
    closeX11Display(x);
    return owned;
}

bool LinuxSystemProbe::soundServer() const
{
    // PipeWire serves PulseAudio clients on the same socket, so one test covers both.
    QString server = qEnvironmentVariable("PULSE_SERVER");
    // "unix:/tmp/pulse-socket" becomes "/tmp/pulse-socket"; a "tcp:" address stays as is and fails
    // the absolute-path test, so a remote server counts as absent.
    if (server.startsWith(QLatin1String("unix:")))
        server = server.mid(5);
    // With XDG_RUNTIME_DIR unset this becomes "/pulse/native", still absolute and tried like any
    // other path.
    if (server.isEmpty())
        server = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native");
    return QDir::isAbsolutePath(server) && answers(server);
}

bool LinuxSystemProbe::notificationService() const
{
    // Activatable counts too: a notification daemon may be started on demand.
    return onSessionBus(QStringLiteral("org.freedesktop.Notifications"), true);
}

QString LinuxSystemProbe::deviceLibraryProblem(const QString& path) const
{
    // Checked first so a missing path gets a short message instead of the loader's.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("no such file");
    // QLibrary's destructor does not unload, so a library loaded here stays in the process.
    QLibrary library(path);
    if (!library.load())
        return library.errorString();
    // The listing is what every other call starts from.
    return library.resolve("dcDevices") ? QString() : QStringLiteral("it has no dcDevices export");
}
