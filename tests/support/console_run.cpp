/*
 * Builds the command line and environment for a headless `tessavine` console, runs it with the
 * requests on standard input one per line, and sorts its JSON output lines into replies keyed by
 * request number and events in order. `startConsole` and `waitForOutput` serve the other way of
 * using it: a process kept running while the test writes requests and polls its output.
 * `requestText` makes the one-line request texts both ways feed in.
 */
#include "support/console_run.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>

namespace support {

QList<QJsonObject> ConsoleRun::eventsNamed(const QString& name) const
{
    QList<QJsonObject> named;
    for (const QJsonObject& event : events) {
        if (event.value(QStringLiteral("event")).toString() == name)
            named.append(event);
    }
    return named;
}

QProcessEnvironment consoleEnvironment(const ConsoleOptions& options)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty tempDir sends the console's temporary files into appDir, so a run leaves nothing
    // outside its own folder.
    environment.insert(QStringLiteral("TMPDIR"), options.tempDir.isEmpty() ? options.appDir : options.tempDir);
    return environment;
}

QStringList consoleArguments(const ConsoleOptions& options)
{
    // --lab is added only for a non-empty lab, and extraArguments come last, after the options
    // built here.
    QStringList arguments { QStringLiteral("--headless"), QStringLiteral("--app-dir"), options.appDir };
    if (!options.lab.isEmpty())
        arguments << QStringLiteral("--lab") << options.lab;
    return arguments + options.extraArguments;
}

ConsoleRun runConsole(const ConsoleOptions& options, const QStringList& requests)
{
    QByteArray input;
    for (const QString& request : requests)
        input += request.toUtf8() + '\n';
    const ToolRun tool = runTool(binary(QStringLiteral("tessavine")), consoleArguments(options), input,
        consoleEnvironment(options), options.timeoutMs);
    ConsoleRun run;
    run.exitCode = tool.exitCode;
    run.err = tool.err;
    // Every non-empty line is kept as text; a line that is not a JSON object parses to an empty
    // object and appears only in lines. A line such as {"request":2,"reply":"success",...} goes to
    // replies[2], and a second reply with the same number replaces the first.
    for (const QByteArray& line : tool.out.split('\n')) {
        if (line.isEmpty())
            continue;
        run.lines.append(QString::fromUtf8(line));
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.contains(QStringLiteral("request")))
            run.replies.insert(object.value(QStringLiteral("request")).toInt(), object);
        else if (object.contains(QStringLiteral("event")))
            run.events.append(object);
    }
    return run;
}

std::unique_ptr<QProcess> startConsole(const ConsoleOptions& options)
{
    auto console = std::make_unique<QProcess>();
    console->setProcessEnvironment(consoleEnvironment(options));
    console->setProcessChannelMode(QProcess::SeparateChannels);
    console->start(binary(QStringLiteral("tessavine")), consoleArguments(options));
    // A console that never started is returned as null rather than as a dead process.
    if (!console->waitForStarted())
        return nullptr;
    return console;
}

bool waitForOutput(QProcess& console, QByteArray& output, const QByteArray& text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        output += console.readAllStandardOutput();
        if (output.contains(text))
            return true;
        if (deadline.hasExpired() || console.state() == QProcess::NotRunning)
            return false;
        // Each wait lasts at most 200 ms, so a console that exits or a deadline that passes is
        // noticed on the next round even if no output arrives.
        console.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
    }
}

QString requestText(const QJsonObject& request)
{
    // Compact output keeps each request on one line, which runConsole needs because it sends
    // requests separated by newlines.
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

} // namespace support
