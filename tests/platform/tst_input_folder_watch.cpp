// The watch of the input device folder on a temporary folder: which new nodes it announces, and
// a node that could not be taken yet announced again when its attributes change.
#include "platform/linux/input_folder_watch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <poll.h>

namespace {

// inotify queues its events within the call that caused them; the generous wait is only for a
// broken watch to fail rather than hang.
QStringList announced(InputFolderWatch& watch)
{
    pollfd fd { watch.fd(), POLLIN, 0 };
    if (::poll(&fd, 1, 30000) != 1)
        return { QStringLiteral("(nothing)") };
    return watch.takeAnnounced();
}

bool make(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool changeMode(const QString& path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

} // namespace

class TestInputFolderWatch : public QObject {
    Q_OBJECT
private slots:
    void announcesNewEventNodes()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        InputFolderWatch watch(folder.path());
        QVERIFY(watch.fd() >= 0);
        QVERIFY(make(folder.filePath(QStringLiteral("mouse0"))));
        QVERIFY(make(folder.filePath(QStringLiteral("js0"))));
        QVERIFY(make(folder.filePath(QStringLiteral("event7"))));
        QCOMPARE(announced(watch), QStringList { folder.filePath(QStringLiteral("event7")) });
        QVERIFY(make(folder.filePath(QStringLiteral("by-id"))));
        QVERIFY(make(folder.filePath(QStringLiteral("event12"))));
        QCOMPARE(announced(watch), QStringList { folder.filePath(QStringLiteral("event12")) });
    }

    void retriesOnAttributeChanges()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        InputFolderWatch watch(folder.path());
        const QString node = folder.filePath(QStringLiteral("event3"));
        QVERIFY(make(node));
        QCOMPARE(announced(watch), QStringList { node });
        // Not settled (it could not be opened yet): the permissions udev sets announce it again.
        QVERIFY(changeMode(node));
        QCOMPARE(announced(watch), QStringList { node });
        // Settled (taken): further changes are not announced.
        watch.settle(node);
        QVERIFY(changeMode(node));
        const QString next = folder.filePath(QStringLiteral("event4"));
        QVERIFY(make(next));
        QCOMPARE(announced(watch), QStringList { next });
        // A node removed before it was settled is forgotten.
        QVERIFY(QFile::remove(next));
        QVERIFY(make(folder.filePath(QStringLiteral("mouse1"))));
        QVERIFY(changeMode(folder.filePath(QStringLiteral("mouse1"))));
        QCOMPARE(announced(watch), QStringList());
    }

    // More changes at once than the kernel queues: what was lost is found by a look at the folder.
    void overflowLooksAgain()
    {
        QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        const int limit = limitFile.open(QIODevice::ReadOnly) ? limitFile.readAll().trimmed().toInt() : 0;
        if (limit <= 0 || limit > 100000)
            QSKIP("the inotify queue's length is unknown or too long to fill here");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString early = folder.filePath(QStringLiteral("event1"));
        QVERIFY(make(early));
        InputFolderWatch watch(folder.path());
        for (int i = 0; i <= limit; ++i)
            QVERIFY(make(folder.filePath(QStringLiteral("js%1").arg(i))));
        const QString lost = folder.filePath(QStringLiteral("event2"));
        QVERIFY(make(lost));
        QCOMPARE(announced(watch), (QStringList { early, lost }));
    }

    void unwatchableFolder()
    {
        InputFolderWatch watch(QStringLiteral("/nonexistent/input"));
        QCOMPARE(watch.fd(), -1);
        QCOMPARE(watch.takeAnnounced(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestInputFolderWatch)
#include "tst_input_folder_watch.moc"
