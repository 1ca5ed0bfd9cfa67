#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

// Resident memory in KiB of a process and all its descendants (the engine's helper processes), from /proc: all of
// it (VmRSS), or one part of it as /proc/PID/status names it ("RssAnon:", the private memory; "RssFile:", mapped
// files such as libraries, which the kernel can take back and read again).
inline qint64 treeResidentKiB(qint64 root, const QByteArray& field = "VmRSS:")
{
    QHash<qint64, qint64> parents;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        QFile stat("/proc/" + entry + "/stat");
        if (!ok || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields[1].toLongLong());
    }
    qint64 total = 0;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 pid = it.key();
        while (pid != root && parents.contains(pid) && pid > 1)
            pid = parents.value(pid);
        if (pid != root)
            continue;
        QFile status(QString("/proc/%1/status").arg(it.key()));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                total += line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return total;
}
