/*
 * Turns minidump_stackwalk -m output into a Summary, and a Summary into the plain text report.
 * parseStackwalk splits each line on '|' and goes by its first field: OS, CPU and Crash lines fill
 * the header, and any line of seven or more fields whose first two fields are integers is a frame.
 * Frames of every thread are gathered first and filtered by the crashing thread only after the
 * whole text is read.
 */
#include "app/crash/stackwalk_report.h"

#include <QStringList>

namespace crash {

Summary parseStackwalk(const QString& machineReadable)
{
    Summary summary;
    QList<Frame> frames;
    QList<int> threads;
    const QStringList lines = machineReadable.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.isEmpty() || f.first().isEmpty())
            continue;
        if (f.first() == QLatin1String("OS") && f.size() >= 3) {
            summary.os = QString(f[1] + QLatin1Char(' ') + f[2]).trimmed();
        } else if (f.first() == QLatin1String("CPU") && f.size() >= 2) {
            summary.cpu = f[1];
        } else if (f.first() == QLatin1String("Crash") && f.size() >= 4) {
            summary.valid = true;
            summary.reason = f[1];
            summary.address = f[2];
            bool ok = false;
            // An unreadable thread number becomes -1, the same value as when no Crash line is
            // found.
            summary.crashingThread = f[3].toInt(&ok);
            if (!ok)
                summary.crashingThread = -1;
        } else if (f.size() >= 7) {
            bool threadOk = false;
            bool frameOk = false;
            const int thread = f[0].toInt(&threadOk);
            const int index = f[1].toInt(&frameOk);
            if (!threadOk || !frameOk)
                continue;
            threads.append(thread);
            // A line field that is not a number becomes 0.
            frames.append(Frame { index, f[2], f[3], f[4], f[5].toInt(), f[6] });
        }
    }
    // threads and frames are appended together, so the same index gives a frame's thread.
    for (int i = 0; i < frames.size(); ++i) {
        if (threads[i] == summary.crashingThread)
            summary.frames.append(frames[i]);
    }
    return summary;
}

QString formatReport(const Summary& summary, const QString& dumpPath, const QString& versions, int maxFrames)
{
    QStringList out;
    out << QStringLiteral("tessavine crash report");
    out << QStringLiteral("Dump: %1").arg(dumpPath);
    out << QStringLiteral("Versions: %1").arg(versions);
    // Without a Crash line the report has only its three header lines and this note.
    if (!summary.valid) {
        out << QStringLiteral("The dump could not be read: no crash details.");
        return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    out << QStringLiteral("Signal: %1 at %2").arg(summary.reason, summary.address);
    if (!summary.os.isEmpty())
        out << QStringLiteral("System: %1 (%2)").arg(summary.os, summary.cpu);
    out << QStringLiteral("Crashing thread %1, top frames:").arg(summary.crashingThread);
    // At most maxFrames frames are listed, 12 by default, innermost first.
    for (int i = 0; i < summary.frames.size() && i < maxFrames; ++i) {
        const Frame& frame = summary.frames[i];
        QString where = frame.function.isEmpty() ? frame.offset : frame.function;
        if (!frame.file.isEmpty())
            where += QStringLiteral(" (%1:%2)").arg(frame.file).arg(frame.line);
        out << QStringLiteral("  #%1 %2 in %3")
                   .arg(frame.index)
                   .arg(where, frame.module.isEmpty() ? QStringLiteral("?") : frame.module);
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace crash
