#pragma once

#include <QList>
#include <QString>

// What the stack walker's machine-readable output (minidump_stackwalk -m) says
// about a crash, and the short text report made of it. Pure: no files, no processes.
namespace crash {

struct Frame {
    int index = 0;
    QString module;
    QString function; // empty without symbols
    QString file;
    int line = 0;
    QString offset;
};

struct Summary {
    bool valid = false; // a "Crash" line was found
    QString reason; // "SIGSEGV /SEGV_MAPERR"
    QString address;
    int crashingThread = -1;
    QString os;
    QString cpu;
    QList<Frame> frames; // of the crashing thread, innermost first
};

Summary parseStackwalk(const QString& machineReadable);

// The report: signal, address, the crashing thread's top frames, versions.
QString formatReport(const Summary& summary, const QString& dumpPath, const QString& versions, int maxFrames = 12);

} // namespace crash
