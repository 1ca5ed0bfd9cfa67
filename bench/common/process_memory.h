#pragma once

#include "process_tree.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Resident memory in KiB of a process and all its descendants (the engine's helper processes), from /proc: all of
// it (VmRSS), or one part of it as /proc/PID/status names it ("RssAnon:", the private memory; "RssFile:", mapped
// files such as libraries, which the kernel can take back and read again).
inline qint64 treeResidentKiB(qint64 root, const QByteArray& field = "VmRSS:")
{
    qint64 total = 0;
    for (qint64 pid : processTree(root)) {
        QFile status(QString("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                total += line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return total;
}
