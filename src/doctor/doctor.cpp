/*
 * Runs the system checks behind the doctor and renders them as text or JSON. diagnose calls one
 * function per check against a SystemProbe in a fixed order: devices, virtual input, display,
 * tray, sound, notifications, device library. Each check returns a Diagnosis with a name, a status
 * and a one-line text that says what to do when the status is not Ok. blocksUse judges the whole
 * result by Problem findings only, so Warnings never fail it. formatReport and reportJson render
 * the same list for the console and for the page.
 */
#include "doctor/doctor.h"

#include "platform/close_action.h"
#include "platform/system_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Only hidraw nodes of this vendor are counted. Product IDs are shown in the text but never
// filtered on.
constexpr quint16 kVendorId = 0x258A;
const QString kRuleName = QStringLiteral("70-tessavine.rules");

// Four upper-case hex digits with leading zeros: 0x258A gives "258A" and 0x12 gives "0012".
QString hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// No node of the vendor is Ok, and all nodes accessible is Ok. Any inaccessible node makes a
// Problem, whose advice depends on whether udev rules are found.
Diagnosis devices(const SystemProbe& probe)
{
    Diagnosis d { QStringLiteral("devices"), Diagnosis::Status::Ok, QString() };
    QStringList denied;
    int ours = 0;
    for (const SystemProbe::HidNode& node : probe.hidrawNodes()) {
        if (node.vendorId != kVendorId)
            continue;
        // Inaccessible nodes are counted too, so the count in the Ok text is of nodes, not of
        // physical devices.
        ++ours;
        if (!node.accessible)
            denied.append(node.node + QStringLiteral(" (") + hex4(node.vendorId) + QLatin1Char(':')
                + hex4(node.productId) + QLatin1Char(')'));
    }
    if (ours == 0) {
        d.text = QStringLiteral("no device of vendor 258A is attached (the device lab works without one)");
        return d;
    }
    if (denied.isEmpty()) {
        d.text = QString::number(ours) + QStringLiteral(" device node(s) of vendor 258A can be used");
        return d;
    }
    d.status = Diagnosis::Status::Problem;
    const QStringList rules = probe.udevRules();
    const QString what = denied.join(QStringLiteral(", ")) + QStringLiteral(" cannot be opened by this user");
    // When several rules are returned, only the first is named in the text.
    if (rules.isEmpty()) {
        d.text = what + QStringLiteral(" and the udev rule ") + kRuleName
            + QStringLiteral(" is not installed: install the tessavine package, or copy the rule to /etc/udev/rules.d/ "
                             "and run 'udevadm control --reload' and 'udevadm trigger' as root");
    } else {
        d.text = what + QStringLiteral(" although the udev rule ") + rules.first()
            + QStringLiteral(" is installed: unplug and replug the device (or run 'udevadm trigger' as root); the rule "
                             "gives access to the user of the active local session only");
    }
    return d;
}

Diagnosis virtualInput(const SystemProbe& probe)
{
    Diagnosis d { QStringLiteral("virtual input"), Diagnosis::Status::Ok,
        QStringLiteral("/dev/uinput can be written: macros and game mode use the virtual input device") };
    // Access Granted keeps the Ok text set above. Missing and Denied are only Warnings, since the
    // text names an X11 fallback.
    switch (probe.uinput()) {
    case SystemProbe::Access::Granted:
        break;
    case SystemProbe::Access::Missing:
        d.status = Diagnosis::Status::Warning;
        d.text = QStringLiteral("/dev/uinput does not exist: load the uinput module ('modprobe uinput' as root); "
                                "until then macros and game mode fall back to X11");
        break;
    case SystemProbe::Access::Denied:
        d.status = Diagnosis::Status::Warning;
        d.text = QStringLiteral("/dev/uinput cannot be written by this user: install the tessavine package's udev "
                                "rule and log in again; until then macros and game mode fall back to X11");
        break;
    }
    return d;
}

Diagnosis display(const SystemProbe& probe)
{
    Diagnosis d { QStringLiteral("display"), Diagnosis::Status::Ok, QString() };
    const SystemProbe::Display screen = probe.display();
    // A reachable X11 display is Ok, unless a Wayland session is also detected; then it becomes a
    // Warning.
    if (screen.x11Reachable) {
        d.text = QStringLiteral("X11 display ") + screen.x11Name;
        // XWayland: Wayland applications' windows are not X11 windows, so no X11 client sees them become active.
        if (screen.wayland) {
            d.status = Diagnosis::Status::Warning;
            d.text += QStringLiteral(" in a Wayland session: profiles switch by the application in front only for X11 "
                                     "(XWayland) applications; log in to an X11 session for them to follow every "
                                     "application");
        }
        return d;
    }
    // Without a reachable X11 display it is a Problem. The text tells apart, in this order, a
    // named display that cannot be opened, a Wayland session with no DISPLAY, and no display at
    // all.
    d.status = Diagnosis::Status::Problem;
    if (!screen.x11Name.isEmpty())
        d.text = QStringLiteral("the X11 display ") + screen.x11Name
            + QStringLiteral(" cannot be opened: check DISPLAY and XAUTHORITY, or start tessavine inside the desktop "
                             "session");
    else if (screen.wayland)
        d.text = QStringLiteral("a Wayland session without X11 access (DISPLAY is not set): turn on XWayland, or log "
                                "in to an X11 session; switching profiles by the application in front needs an X11 "
                                "session for now, since Wayland does not tell other programs which window is active");
    else
        d.text = QStringLiteral("no display (DISPLAY is not set): start tessavine inside a desktop session; the "
                                "console, tessavine --headless, needs none");
    return d;
}

// These checks reach Warning at most, so tray, sound and notifications never block use.
Diagnosis check(const QString& name, bool fine, const QString& good, const QString& bad)
{
    return Diagnosis { name, fine ? Diagnosis::Status::Ok : Diagnosis::Status::Warning, fine ? good : bad };
}

} // namespace

QVector<Diagnosis> diagnose(const SystemProbe& probe, const QString& deviceLibrary)
{
    QVector<Diagnosis> findings { devices(probe), virtualInput(probe), display(probe) };
    // The tray texts take the closeAction wording for a present and for an absent tray host.
    findings.append(check(QStringLiteral("tray"), probe.trayHost(),
        QStringLiteral("a system tray host is running: ") + closeActionText(closeAction(true)),
        QStringLiteral("no system tray host: ") + closeActionText(closeAction(false))
            + QStringLiteral("; to keep tessavine running in the background, add a tray to the desktop (for GNOME "
                             "the AppIndicator extension)")));
    findings.append(check(QStringLiteral("sound"), probe.soundServer(), QStringLiteral("a sound server answers"),
        QStringLiteral("no sound server (PulseAudio or PipeWire) answers: music lighting cannot play music; start "
                       "the desktop's sound server")));
    findings.append(check(QStringLiteral("notifications"), probe.notificationService(),
        QStringLiteral("a notification service is on the session bus"),
        QStringLiteral("no notification service on the session bus: results of device writes are only written to "
                       "the log; install a notification daemon (for example dunst)")));
    // An empty problem string means the library loads. Any other text is a Problem and is shown
    // after the library name.
    const QString problem = probe.deviceLibraryProblem(deviceLibrary);
    if (problem.isEmpty())
        findings.append({ QStringLiteral("device library"), Diagnosis::Status::Ok, deviceLibrary + QStringLiteral(" loads") });
    else
        findings.append({ QStringLiteral("device library"), Diagnosis::Status::Problem,
            deviceLibrary + QStringLiteral(": ") + problem
                + QStringLiteral(": reinstall tessavine, or name a library with --device-library") });
    return findings;
}

// Returns true at the first Problem. An empty list gives false.
bool blocksUse(const QVector<Diagnosis>& findings)
{
    for (const Diagnosis& finding : findings) {
        if (finding.status == Diagnosis::Status::Problem)
            return true;
    }
    return false;
}

// Any value other than Ok or Warning falls through to "problem".
QString statusName(Diagnosis::Status status)
{
    switch (status) {
    case Diagnosis::Status::Ok:
        return QStringLiteral("ok");
    case Diagnosis::Status::Warning:
        return QStringLiteral("warning");
    case Diagnosis::Status::Problem:
        break;
    }
    return QStringLiteral("problem");
}

// Each finding gives a line such as "[warning] sound: no sound server ...", and an empty list
// gives an empty string.
QString formatReport(const QVector<Diagnosis>& findings)
{
    QString report;
    for (const Diagnosis& finding : findings)
        report += QLatin1Char('[') + statusName(finding.status) + QStringLiteral("] ") + finding.name
            + QStringLiteral(": ") + finding.text + QLatin1Char('\n');
    return report;
}

QString reportJson(const QVector<Diagnosis>& findings)
{
    QJsonArray checks;
    for (const Diagnosis& finding : findings)
        checks.append(QJsonObject { { QStringLiteral("Name"), finding.name },
            { QStringLiteral("Status"), statusName(finding.status) }, { QStringLiteral("Text"), finding.text } });
    // "Ok" is the inverse of blocksUse, so a report with only warnings still has "Ok" set to true.
    const QJsonObject report { { QStringLiteral("Ok"), !blocksUse(findings) }, { QStringLiteral("Checks"), checks } };
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
}
