// tessavine-ctl: drives the running tessavine over its socket from scripts and desktop shortcuts.
#include "ctl_arguments.h"
#include "ctl_conversation.h"
#include "host_connection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// The host beside this program (a build folder, the package's /usr/bin), else the one on PATH.
QString hostProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/tessavine");
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("tessavine"));
    return found.isEmpty() ? QStringLiteral("tessavine") : found;
}

} // namespace

int main(int argc, char** argv)
{
    // The tool says what went wrong in its own words; Qt's notes (such as a missing XDG_RUNTIME_DIR) are not
    // for the person reading them.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");

    const ctl::ParsedArguments parsed = ctl::parseArguments(app.arguments().mid(1));
    if (!parsed.invocation) {
        err << "tessavine-ctl: " << parsed.error << "\n";
        return 2;
    }
    const ctl::Invocation& invocation = *parsed.invocation;
    if (invocation.command == ctl::Invocation::Command::Help) {
        out << ctl::helpText();
        return 0;
    }
    if (invocation.command == ctl::Invocation::Command::Version) {
        out << "tessavine-ctl " << TESSAVINE_VERSION << "\n";
        return 0;
    }

    const QString socketPath = ctl::hostSocketPath();
    ctl::HostConnection host;
    if (!host.connectTo(socketPath)) {
        if (!invocation.start) {
            err << "tessavine-ctl: tessavine is not running (start it, or use --start)\n";
            return 1;
        }
        QString error;
        if (!host.startHost(hostProgram(), socketPath, invocation.timeoutMs, &error)) {
            err << "tessavine-ctl: " << error << "\n";
            return 1;
        }
    }
    ctl::Conversation conversation(invocation);
    const ctl::Outcome outcome = host.run(conversation, invocation.timeoutMs);
    out << outcome.out;
    if (!outcome.err.isEmpty())
        err << "tessavine-ctl: " << outcome.err;
    return outcome.exitCode;
}
