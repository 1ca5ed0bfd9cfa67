#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>

// One process's memory from /proc/PID/smaps_rollup, in KiB: resident (Rss), its fair share of pages shared with
// other processes (Pss) and what no other process maps (Private_Clean + Private_Dirty).
struct ProcessMemory {
    qint64 pid = 0;
    QString name; // the command name, with the engine helper's "--type=" when it has one
    qint64 rssKiB = 0;
    qint64 pssKiB = 0;
    qint64 privateKiB = 0;
};

// root and every process that descends from it, root first, then by pid.
inline QVector<qint64> processTree(qint64 root)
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
    QVector<qint64> tree;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 pid = it.key();
        while (pid != root && parents.contains(pid) && pid > 1)
            pid = parents.value(pid);
        if (pid == root)
            tree.append(it.key());
    }
    std::sort(tree.begin(), tree.end(), [root](qint64 a, qint64 b) { return a == root || (b != root && a < b); });
    return tree;
}

inline QString processName(qint64 pid)
{
    QFile comm(QString("/proc/%1/comm").arg(pid));
    QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : QString();
    QFile cmdline(QString("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly)) {
        for (const QByteArray& argument : cmdline.readAll().split('\0')) {
            if (argument.startsWith("--type="))
                name += QLatin1Char(' ') + QString::fromUtf8(argument.mid(7));
        }
    }
    return name;
}

// The memory of every process of the tree; empty once the root is gone.
inline QVector<ProcessMemory> treeMemory(qint64 root)
{
    QVector<ProcessMemory> result;
    for (qint64 pid : processTree(root)) {
        QFile rollup(QString("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        ProcessMemory memory;
        memory.pid = pid;
        memory.name = processName(pid);
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray field = line.left(colon);
            const qint64 kib = line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
            if (field == "Rss")
                memory.rssKiB = kib;
            else if (field == "Pss")
                memory.pssKiB = kib;
            else if (field == "Private_Clean" || field == "Private_Dirty")
                memory.privateKiB += kib;
        }
        result.append(memory);
    }
    return result;
}

// Whether a process of the tree maps a library whose file name starts with name.
inline bool treeMapsLibrary(qint64 root, const QByteArray& name)
{
    for (qint64 pid : processTree(root)) {
        QFile maps(QString("/proc/%1/maps").arg(pid));
        if (!maps.open(QIODevice::ReadOnly))
            continue;
        if (maps.readAll().contains("/" + name))
            return true;
    }
    return false;
}

// Whether any of the processes still exists.
inline bool anyAlive(const QVector<qint64>& pids)
{
    return std::any_of(pids.begin(), pids.end(), [](qint64 pid) { return QFile::exists(QString("/proc/%1").arg(pid)); });
}
