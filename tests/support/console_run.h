#pragma once

#include "support/tool_run.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>

class QProcess;

namespace support {

// How to start `tessavine --headless`: the application folder, the temporary folder (TMPDIR), an optional lab and
// any further options.
struct ConsoleOptions {
    QString appDir;
    QString tempDir; // empty: appDir
    QString lab; // empty: no --lab
    QStringList extraArguments;
    int timeoutMs = 120000;
};

// What the console printed: every line as text, the replies by request number, the events in order.
struct ConsoleRun {
    int exitCode = -1;
    QStringList lines;
    QMap<int, QJsonObject> replies;
    QList<QJsonObject> events;
    QByteArray err;

    // The reply text of request n ("" when it has none).
    QString text(int n) const { return replies.value(n).value(QStringLiteral("text")).toString(); }
    // "success", "failure" or "none" for request n; "" when the console printed nothing for it.
    QString outcome(int n) const { return replies.value(n).value(QStringLiteral("reply")).toString(); }
    // The events of one name, in order.
    QList<QJsonObject> eventsNamed(const QString& name) const;
};

// The process environment a console of these options runs in.
QProcessEnvironment consoleEnvironment(const ConsoleOptions& options);
// The console's arguments for these options.
QStringList consoleArguments(const ConsoleOptions& options);
// Runs the console on requests, one per line, and reads its JSON lines.
ConsoleRun runConsole(const ConsoleOptions& options, const QStringList& requests);
// Starts a console to talk to while it runs (write requests, read lines as they come); null when it did not start.
std::unique_ptr<QProcess> startConsole(const ConsoleOptions& options);
// Reads a running console's output into output until it contains text; false when it did not within timeoutMs.
bool waitForOutput(QProcess& console, QByteArray& output, const QByteArray& text, int timeoutMs = 20000);
// A request text from a JSON object, as a page would send it.
QString requestText(const QJsonObject& request);

} // namespace support
