// The firmware catalog: which image a device is offered, from folders of images and their descriptions.
#include "devices/firmware_catalog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two catalog folders, "user" and "shipped"; each entry is "folder/NAME" with its description text
// (an image is written beside it unless the name ends in "-noimage"; a name ending in "-outside" is a
// link to a description outside the catalog's folders).
struct Folders {
    // The QTemporaryDir, and every folder made under it, is removed when a Folders object is
    // destroyed.
    QTemporaryDir dir;

    // Returns false on any failed step, so a row fails at its QVERIFY rather than testing a
    // half-built catalog.
    bool add(const QString& entry, const QByteArray& description)
    {
        const QString folder = dir.filePath(entry.section('/', 0, 0));
        const QString name = entry.section('/', 1);
        QDir().mkpath(folder);
        // The outside description lies in the temporary root, beside "user" and "shipped" rather
        // than inside either of them.
        const QString outside = dir.filePath(name + ".json");
        // QFile::link(target, linkName) creates the link inside the folder before its target
        // exists. The description is then written through the outside path.
        if (name.endsWith(QLatin1String("-outside")) && !QFile::link(outside, folder + '/' + name + ".json"))
            return false;
        QFile json(name.endsWith(QLatin1String("-outside")) ? outside : folder + '/' + name + ".json");
        if (!json.open(QIODevice::WriteOnly) || json.write(description) != description.size())
            return false;
        if (name.endsWith(QLatin1String("-noimage")))
            return true;
        QFile image(folder + '/' + name + ".bin");
        // Each image is the 5 bytes "image". The check is on the written byte count.
        return image.open(QIODevice::WriteOnly) && image.write("image") == 5;
    }
    // The user folder is passed before the shipped one. The tie row below relies on that order.
    FirmwareCatalog catalog() const { return FirmwareCatalog({ dir.filePath("user"), dir.filePath("shipped") }); }
    // The absolute path of an entry's image, which is what an offer's path is compared with.
    QString path(const QString& entry) const { return QFileInfo(dir.filePath(entry + ".bin")).absoluteFilePath(); }
};

// Joining with "\", \"" puts several models into one JSON list. For example, { "TSV-KEYBD-K200",
// "TSV-MOUSE-M050" } gives ["TSV-KEYBD-K200", "TSV-MOUSE-M050"]. The version is inserted as given.
QByteArray description(const QString& version, const QStringList& models = { "TSV-MOUSE-M050" })
{
    return QStringLiteral("{\"models\": [\"%1\"], \"version\": \"%2\"}").arg(models.join("\", \""), version).toUtf8();
}

using Entries = QList<QPair<QString, QByteArray>>;

} // namespace

class TestFirmwareCatalog : public QObject {
    Q_OBJECT
private slots:
    void offer_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("offered"); // the entry offered, "" for none
        // The number of entries the catalog reports through problems().
        QTest::addColumn<int>("problems");

        const Entries one { { "shipped/lab-sample", description("11") } };
        QTest::newRow("newer for the model") << one << "10" << "shipped/lab-sample" << 0;
        QTest::newRow("the same version") << one << "11" << "" << 0;
        QTest::newRow("installed is newer") << one << "12" << "" << 0;
        // Read as hexadecimal, "10" is 16 and "F" is 15, so the image is newer and is offered.
        // Read as decimal, it would not be.
        QTest::newRow("versions are hexadecimal") << Entries { { "shipped/a", description("10") } } << "F" << "shipped/a"
                                                  << 0;
        QTest::newRow("another model") << Entries { { "shipped/k", description("11", { "TSV-KEYBD-K200" }) } } << "10"
                                       << "" << 0;
        QTest::newRow("one of several models")
            << Entries { { "shipped/k", description("11", { "TSV-KEYBD-K200", "TSV-MOUSE-M050" }) } } << "10"
            << "shipped/k" << 0;
        QTest::newRow("the newest of two") << Entries { { "shipped/a", description("11") }, { "shipped/b", description("12") } }
                                           << "10" << "shipped/b" << 0;
        // Equal versions go to the folder listed first, which is the user folder.
        QTest::newRow("equal versions: the user's folder first")
            << Entries { { "shipped/a", description("11") }, { "user/mine", description("11") } } << "10" << "user/mine"
            << 0;
        QTest::newRow("a newer shipped one beats the user's")
            << Entries { { "shipped/a", description("12") }, { "user/mine", description("11") } } << "10" << "shipped/a"
            << 0;
        // With no installed version known, the image is offered anyway.
        QTest::newRow("unknown installed version: any image")
            << one << "" << "shipped/lab-sample" << 0;
        // A broken description is counted as a problem while the other entries are still offered.
        QTest::newRow("a description that is not JSON is skipped and named")
            << Entries { { "shipped/bad", "not json" }, { "shipped/good", description("11") } } << "10" << "shipped/good"
            << 1;
        QTest::newRow("a version that is not hexadecimal")
            << Entries { { "shipped/bad", description("eleven") } } << "10" << "" << 1;
        QTest::newRow("models not a list") << Entries { { "shipped/bad", "{\"models\": \"TSV-MOUSE-M050\", \"version\": \"11\"}" } }
                                           << "10" << "" << 1;
        // Valid JSON padded with 64 KiB of spaces goes over the size limit, so it is refused and
        // counted.
        QTest::newRow("a description larger than 64 KiB")
            << Entries { { "shipped/big", description("11") + QByteArray(64 * 1024, ' ') } } << "10" << "" << 1;
        // The description is reached through a link that leads outside the catalog folders, so it
        // is refused.
        QTest::newRow("a description leading out of its folder")
            << Entries { { "shipped/x-outside", description("11") } } << "10" << "" << 1;
        QTest::newRow("no image beside the description")
            << Entries { { "shipped/x-noimage", description("11") } } << "10" << "" << 1;
        // Neither folder exists, which gives no offer and no problem.
        QTest::newRow("no folders at all") << Entries {} << "10" << "" << 0;
    }
    void offer()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, installed);
        QFETCH(QString, offered);
        QFETCH(int, problems);
        Folders folders;
        for (const auto& entry : entries)
            QVERIFY(folders.add(entry.first, entry.second));
        const FirmwareCatalog catalog = folders.catalog();
        // Every row asks about the same model, TSV-MOUSE-M050.
        const std::optional<FirmwareOffer> offer = catalog.offerFor(QStringLiteral("TSV-MOUSE-M050"), installed);
        QCOMPARE(offer ? offer->path : QString(), offered.isEmpty() ? QString() : folders.path(offered));
        QCOMPARE(catalog.problems().size(), problems);
    }

    // An image added while the client runs is found at the next question.
    void readAnewEachTime()
    {
        Folders folders;
        // The catalog is built before any folder exists. The next lines show that each offerFor
        // reads the folders again.
        const FirmwareCatalog catalog = folders.catalog();
        QVERIFY(!catalog.offerFor(QStringLiteral("TSV-MOUSE-M050"), QStringLiteral("10")));
        QVERIFY(folders.add(QStringLiteral("user/new"), description(QStringLiteral("11"))));
        const auto offer = catalog.offerFor(QStringLiteral("TSV-MOUSE-M050"), QStringLiteral("10"));
        QVERIFY(offer);
        QCOMPARE(offer->version, QStringLiteral("11"));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFirmwareCatalog)
#include "tst_firmware_catalog.moc"
