// Every reader of a file the client is named or finds in its folders: a FIFO, a device, a link out of
// the folder or an over-size file in the file's place is refused at once, and a plain file is read.
#include "app/client_identity.h"
#include "browser/themepack/theme_pack.h"
#include "browser/themepack/theme_pack_writer.h"
#include "install/autostart_entry.h"
#include "lab_model.h"
#include "lab_store.h"
#include "platform/linux/lab_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/stat.h>

namespace {

enum class Kind { Plain, Fifo, DeviceLink, LinkOutside, OverSize };

// One reader: where below its folder it reads, what it reads when all is well, and how it is asked.
struct Reader {
    QString relative;
    QByteArray content;
    qint64 cap = 0; // its size cap; 0: no over-size case (it compares the whole text anyway)
    char pad = ' '; // what fills an over-size file after the content
    bool followsLinks = false; // a path a person names: a link is followed wherever it leads
    std::function<bool(const QString& folder)> read;
};

const QString kExecutable = QStringLiteral("/usr/bin/tessavine");

QMap<QString, Reader> readers()
{
    QMap<QString, Reader> all;
    const QByteArray lab = R"({"devices":[]})";
    all.insert(QStringLiteral("client lab file"),
        { QStringLiteral("lab.json"), lab, kLabFileReadLimit, ' ', true,
            [](const QString& folder) { return readLabFile(folder + QStringLiteral("/lab.json")).has_value(); } });
    all.insert(QStringLiteral("device library lab file"),
        { QStringLiteral("lab.json"), lab, kLabFileMaxBytes, ' ', true, [](const QString& folder) {
             LabStore store(folder + QStringLiteral("/lab.json"));
             return store.refresh();
         } });
    all.insert(QStringLiteral("lab problem at start"),
        { QStringLiteral("lab.json"), lab, kLabFileReadLimit, ' ', true,
            [](const QString& folder) { return labFileProblem(folder + QStringLiteral("/lab.json")).isEmpty(); } });
    const std::optional<QByteArray> pack
        = writeThemePack({ { QStringLiteral("theme/main/client.html"), QByteArrayLiteral("<p>hello</p>") } }, {});
    all.insert(QStringLiteral("theme pack"),
        { QStringLiteral("theme.pak"), pack.value_or(QByteArray()), ThemePack::MaxFileBytes, '\0', true,
            [](const QString& folder) {
                ThemePack loaded;
                return loaded.load(folder + QStringLiteral("/theme.pak"))
                    && loaded.lookup(QStringLiteral("main/client.html")) == "<p>hello</p>";
            } });
    all.insert(QStringLiteral("conf.xml"),
        { QStringLiteral("Resources/conf.xml"), QByteArrayLiteral(R"(<root><client Version="7"/></root>)"),
            ClientIdentity::MaxConfBytes, ' ', false, [](const QString& folder) {
                ClientIdentity identity;
                return identity.loadClientConf(folder) && identity.clientConf.value(QStringLiteral("Version")) == "7";
            } });
    all.insert(QStringLiteral("autostart entry"),
        { QStringLiteral("autostart/tessavine.desktop"), AutostartEntry(QString(), kExecutable).text().toUtf8(), 0, ' ',
            false, [](const QString& folder) { return AutostartEntry(folder, kExecutable).isEnabled(); } });
    return all;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Puts a file of kind at folder/relative for reader; outside is a folder beside folder.
bool place(const Reader& reader, Kind kind, const QString& folder, const QString& outside)
{
    const QString path = folder + QLatin1Char('/') + reader.relative;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    switch (kind) {
    case Kind::Plain:
        return writeFile(path, reader.content);
    case Kind::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Kind::DeviceLink:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Kind::LinkOutside: {
        const QString target = outside + QLatin1Char('/') + QFileInfo(path).fileName();
        return writeFile(target, reader.content) && QFile::link(target, path);
    }
    case Kind::OverSize: {
        // A zero pad stays a hole in the file: over the cap without writing the cap's worth.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(reader.content) != reader.content.size())
            return false;
        if (reader.pad == '\0')
            return file.resize(reader.cap + 1);
        const QByteArray pad(int(reader.cap + 1 - reader.content.size()), reader.pad);
        return file.write(pad) == pad.size();
    }
    }
    return false;
}

} // namespace

class TestNamedReaders : public QObject {
    Q_OBJECT
private slots:
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reads");

        const QVector<QPair<Kind, const char*>> kinds {
            { Kind::Plain, "plain file" },
            { Kind::Fifo, "FIFO" },
            { Kind::DeviceLink, "link to /dev/zero" },
            { Kind::LinkOutside, "link outside" },
            { Kind::OverSize, "over the cap" },
        };
        const QMap<QString, Reader> all = readers();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            for (const auto& [kind, name] : kinds) {
                if (kind == Kind::OverSize && it->cap == 0)
                    continue;
                const bool reads = kind == Kind::Plain || (kind == Kind::LinkOutside && it->followsLinks);
                QTest::addRow("%s: %s", qPrintable(it.key()), name) << it.key() << int(kind) << reads;
            }
        }
    }
    void hostileFiles()
    {
        QFETCH(QString, reader);
        QFETCH(int, kind);
        QFETCH(bool, reads);
        const Reader r = readers().value(reader);
        QVERIFY(!r.content.isEmpty());
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(QStringLiteral("folder"));
        const QString outside = root.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(outside));
        QVERIFY(place(r, Kind(kind), folder, outside));
        QCOMPARE(r.read(folder), reads);
    }

    // Turning the autostart entry on replaces what is in its place; a link there is never written
    // through to a file outside the configuration folder, and a FIFO does not stall the write.
    void autostartWriteReplacesWhatIsThere_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("link outside") << int(Kind::LinkOutside);
        QTest::newRow("FIFO") << int(Kind::Fifo);
        QTest::newRow("plain file") << int(Kind::Plain);
    }
    void autostartWriteReplacesWhatIsThere()
    {
        QFETCH(int, kind);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(QStringLiteral("config"));
        const QString outside = root.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(outside));
        Reader r = readers().value(QStringLiteral("autostart entry"));
        r.content = "someone else's file";
        QVERIFY(place(r, Kind(kind), folder, outside));

        const AutostartEntry entry(folder, kExecutable);
        QString error;
        QVERIFY2(entry.setEnabled(true, &error), qPrintable(error));
        QVERIFY(entry.isEnabled());
        const QFileInfo written(entry.path());
        QVERIFY(written.isFile() && !written.isSymLink());
        QFile target(outside + QStringLiteral("/tessavine.desktop"));
        if (Kind(kind) == Kind::LinkOutside) {
            QVERIFY(target.open(QIODevice::ReadOnly));
            QCOMPARE(target.readAll(), QByteArray("someone else's file"));
        }
    }
};

QTEST_GUILESS_MAIN(TestNamedReaders)
#include "tst_named_readers.moc"
