/*
 * Locates built programs through TESSAVINE_BIN_DIR and runs one to completion, feeding its
 * standard input and collecting its two output channels into a ToolRun.
 */
#include "support/tool_run.h"

#include <QProcess>

namespace support {

QString binary(const QString& name)
{
    return qEnvironmentVariable("TESSAVINE_BIN_DIR") + QLatin1Char('/') + name;
}

ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input,
    const QProcessEnvironment& environment, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted())
        return run;
    if (!input.isEmpty())
        process.write(input);
    // Closing the write channel even with no input lets a program that reads to the end of its
    // input finish.
    process.closeWriteChannel();
    // On timeout the process is killed and reaped, so exitCode stays -1, yet whatever it printed
    // before is still read below.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace support
