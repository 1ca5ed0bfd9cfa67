// Times, the length value and the two JSON texts the music page reads.
#include "audio/music_texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestMusicTexts : public QObject {
    Q_OBJECT
private slots:
    // Only minutes and seconds are shown, and milliseconds are truncated: 999 gives "00:00", and
    // 3725000 ms (1 h 2 min 5 s) gives "02:05" with the hour dropped.
    void minutesSeconds_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << "00:00";
        QTest::newRow("under a second") << qint64(999) << "00:00";
        QTest::newRow("minute and seconds") << qint64(65000) << "01:05";
        QTest::newRow("last of the hour") << qint64(3599999) << "59:59";
        QTest::newRow("1 h 2 min 5 s: no hours") << qint64(3725000) << "02:05";
    }
    void minutesSeconds()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(music::minutesSeconds(ms), text);
    }

    // Expected value is the whole seconds within the hour times 1000, plus the remaining
    // milliseconds divided by the interval: 65999 gives 65000 + 999/60 = 65016, and 3725250 drops
    // the hour to 125250, giving 125000 + 4 = 125004.
    void lengthValue_data()
    {
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<int>("value");
        QTest::newRow("empty") << qint64(0) << 0;
        QTest::newRow("milliseconds divided by the interval") << qint64(65999) << 65000 + 999 / 60;
        QTest::newRow("1 h 2 min 5.25 s: hours left out") << qint64(3725250) << 125000 + 250 / 60;
    }
    void lengthValue()
    {
        QFETCH(qint64, lengthMs);
        QFETCH(int, value);
        QCOMPARE(music::lengthValue(lengthMs, 60), value);
    }

    // The level text is indented by four spaces with keys in sorted order, which the loop checks
    // by comparing each key's first position.
    void levelJsonIsIndentedSortedAndComplete()
    {
        int left[257];
        int right[257];
        for (int i = 0; i < 257; ++i) {
            left[i] = i;
            right[i] = 1000 - i;
        }
        // The fields are positional: both channels, their length, CurTime, Position, SeekTime and
        // Rotate.
        music::Levels levels { left, right, 257, QStringLiteral("02:05"), 3725023, 125004, 77 };
        const QString text = music::levelJson(levels);
        QVERIFY(text.startsWith(QStringLiteral("{\n    \"CurTime\": \"02:05\",\n    \"LeftChannel\": [\n        0,\n")));
        const QStringList keys { "CurTime", "LeftChannel", "Position", "RightChannel", "Rotate", "SeekTime" };
        int at = -1;
        for (const QString& key : keys) {
            const int found = text.indexOf(QLatin1Char('"') + key + QLatin1Char('"'));
            QVERIFY2(found > at, qPrintable(key));
            at = found;
        }
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(object.value("LeftChannel").toArray().size(), 257);
        QCOMPARE(object.value("RightChannel").toArray().size(), 257);
        // The last right level is 1000 - 256 = 744.
        QCOMPARE(object.value("RightChannel").toArray().at(256).toInt(), 744);
        QCOMPARE(object.value("Position").toInt(), 3725023);
        // Position stays a JSON number, while SeekTime and Rotate are written as strings.
        QCOMPARE(object.value("SeekTime").toString(), QStringLiteral("125004"));
        QCOMPARE(object.value("Rotate").toString(), QStringLiteral("77"));
    }

    // The track info always has 17 members. Every tag name is present as a string, empty when
    // absent, and the volumes are text. The length is shown as minutes and seconds, so 3725250 ms
    // reads "02:05".
    void trackInfoJsonFillsAbsentTags()
    {
        TrackTags tags;
        tags.insert(QStringLiteral("Title"), QStringLiteral(u"音乐"));
        tags.insert(QStringLiteral("Publisher"), QStringLiteral("Label"));
        const QString text = music::trackInfoJson(tags, 80, 20, 3725250);
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(object.size(), 17);
        for (const QString& name : music::tagNames())
            QVERIFY2(object.value(name).isString(), qPrintable(name));
        QCOMPARE(object.value("Title").toString(), QStringLiteral(u"音乐"));
        QCOMPARE(object.value("Publisher").toString(), QStringLiteral("Label"));
        QCOMPARE(object.value("Composer").toString(), QString());
        QCOMPARE(object.value("LeftVolume").toString(), QStringLiteral("80"));
        QCOMPARE(object.value("RightVolume").toString(), QStringLiteral("20"));
        QCOMPARE(object.value("Time").toString(), QStringLiteral("02:05"));
        QVERIFY(text.contains(QStringLiteral("\n    \"Album\": \"\",\n")));
    }
};

// Needs no application object, since only pure text functions are called.
QTEST_APPLESS_MAIN(TestMusicTexts)
#include "tst_music_texts.moc"
