#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace support {

// One finished run of a program: its exit code (-1 when it did not start, crashed or timed out) and its output.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

// A program built into the client's folder (TESSAVINE_BIN_DIR), for example "tessavine-lab".
QString binary(const QString& name);

// Runs program with arguments, writes input to it and closes its input; waits up to timeoutMs.
ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(), int timeoutMs = 120000);

} // namespace support
