// The console's active program from the lab file: read at start, followed as tools replace the file,
// and a file that cannot be read meanwhile changes nothing.
#include "platform/linux/lab_file_active_window.h"

#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The file replaced whole, as tessavine-lab writes it.
bool replace(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

class TestLabFileActiveWindow : public QObject {
    Q_OBJECT
private slots:
    void followsTheLabFile()
    {
        QTemporaryDir dir;
        const QString lab = dir.filePath(QStringLiteral("lab.json"));
        QVERIFY(replace(lab, "{\"devices\":[],\"activeProgram\":\"editor\"}"));
        LabFileActiveWindow window(lab);
        QVERIFY(window.limitation().isEmpty());
        QVERIFY(window.start());
        QCOMPARE(window.activeProgram(), QStringLiteral("editor"));
        QSignalSpy changes(&window, &ActiveWindow::activeProgramChanged);

        QVERIFY(replace(lab, "{\"devices\":[],\"activeProgram\":\"supergame\"}"));
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, 30000);
        // Half a file (an editor writing in place) is no answer; the program after it is.
        QVERIFY(replace(lab, "{\"devices\":[],\"activePro"));
        QVERIFY(replace(dir.filePath(QStringLiteral("lab.state.json")), "{}")); // the lab's state beside it
        QVERIFY(replace(lab, "{\"devices\":[],\"activeProgram\":\"terminal\"}"));
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 2, 30000);
        // No member is no window.
        QVERIFY(replace(lab, "{\"devices\":[]}"));
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 3, 30000);
        QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("supergame"));
        QCOMPARE(changes.at(1).at(0).toString(), QStringLiteral("terminal"));
        QCOMPARE(changes.at(2).at(0).toString(), QString());
        QCOMPARE(window.activeProgram(), QString());

        window.stop();
        QVERIFY(replace(lab, "{\"devices\":[],\"activeProgram\":\"late\"}"));
        QVERIFY(!window.isWatching());
        QCOMPARE(window.activeProgram(), QString());
    }

    void aMissingLabDoesNotStart()
    {
        QTemporaryDir dir;
        LabFileActiveWindow window(dir.filePath(QStringLiteral("none.json")));
        QVERIFY(!window.start());
        QCOMPARE(window.activeProgram(), QString());
    }
};

QTEST_GUILESS_MAIN(TestLabFileActiveWindow)
#include "tst_lab_file_active_window.moc"
