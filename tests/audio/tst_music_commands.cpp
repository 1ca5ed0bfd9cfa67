// "RGBMusicPlay" and "GetMusicInfo": the events, the path rule, the seek texts, and the fixed answer.
#include "audio/music_commands.h"
#include "player_rig.h"
#include "window/files/base_path.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixture for each command test: a PlayerRig plus a fresh temporary folder treated as the
// application folder, and the MusicCommands under test bound to the rig's audio and that folder.
struct Rig : PlayerRig {
    Rig()
    {
        // The fake track is registered under the full canonical path, so only a URL that resolves
        // to exactly folder + "music/tone.wav" finds it; "music/other.wav" reaches the decoder but
        // has no track.
        ToneAudioDecoder::Track track;
        track.sampleRate = 8000;
        track.tags.insert(QStringLiteral("Title"), QStringLiteral("Tone"));
        tone.addTrack(folder + QStringLiteral("music/tone.wav"), track);
    }
    // Members initialise in declaration order: dir must exist before folder is computed from it,
    // and folder before commands takes it; reordering these three would hand commands an empty
    // folder.
    QTemporaryDir dir;
    // The trailing slash lets relative URLs such as "music/tone.wav" be appended directly.
    QString folder = files::canonicalFolder(dir.path()) + QLatin1Char('/');
    MusicCommands commands { audio, folder };

    // Runs RGBMusicPlay with the members given; the reply text.
    QString play(const QJsonObject& members)
    {
        // The caller's members are copied and FuncName is added, so rows need only give Event and
        // its arguments.
        QJsonObject request = members;
        request.insert(QStringLiteral("FuncName"), QStringLiteral("RGBMusicPlay"));
        // The reply is read as soon as RGBMusicPlay returns, so only a callback run before the
        // return counts; one that never runs leaves "(no reply)" and fails the comparison.
        QString answer = QStringLiteral("(no reply)");
        commands.RGBMusicPlay(request, [&answer](bool success, const QString& text) {
            // The failure prefix makes a failed reply differ from every expected success text.
            answer = success ? text : QStringLiteral("failure: ") + text;
        });
        return answer;
    }
};

} // namespace

class TestMusicCommands : public QObject {
    Q_OBJECT
private slots:
    // Both command names must have a handler once registerWith has run.
    void registersBothCommands()
    {
        Rig rig;
        CommandDispatcher dispatcher;
        rig.commands.registerWith(dispatcher);
        QVERIFY(dispatcher.hasHandler(QStringLiteral("RGBMusicPlay")));
        QVERIFY(dispatcher.hasHandler(QStringLiteral("GetMusicInfo")));
    }

    void playTakesFilesOfTheApplicationFolderOnly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("plays");
        QTest::newRow("inside") << "music/tone.wav" << true;
        QTest::newRow("climbs out") << "../music/tone.wav" << false;
        QTest::newRow("absolute") << "/music/tone.wav" << false;
        QTest::newRow("backslash") << "music\\tone.wav" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a track") << "music/other.wav" << false;
    }
    // Every row checks the reply, whether playback started, and whether the path got as far as the
    // decoder.
    void playTakesFilesOfTheApplicationFolderOnly()
    {
        QFETCH(QString, url);
        QFETCH(bool, plays);
        Rig rig;
        // Even a refused path answers "RGBMusicPlay success"; the refusal shows only in isPlaying
        // and openCount.
        QCOMPARE(rig.play({ { "Event", "PlayMusic" }, { "Url", url } }), QStringLiteral("RGBMusicPlay success"));
        QCOMPARE(rig.player.isPlaying(), plays);
        // A refused path never reaches the decoder.
        QCOMPARE(rig.tone.openCount(), url.contains(QLatin1String("..")) || url.startsWith('/') || url.isEmpty()
                    || url.contains('\\')
                ? 0
                : 1);
    }

    // A file chosen in the open dialog plays by its absolute path, wherever it lies; nothing else absolute does.
    void playTakesAFileTheUserChose_data()
    {
        QTest::addColumn<QString>("url"); // "chosen": the chosen file; "other": a file beside it; "link": a
                                          // link at the chosen name, moved to the other file after the choice
        QTest::addColumn<bool>("plays");
        QTest::newRow("the chosen file") << "chosen" << true;
        QTest::newRow("by a path with dots") << "chosen/.." << true;
        QTest::newRow("a file beside it") << "other" << false;
        QTest::newRow("a link turned elsewhere") << "link" << false;
    }
    // Plays an absolute path outside the application folder after allowChosenFile, once for each
    // kind of path in the table.
    void playTakesAFileTheUserChose()
    {
        QFETCH(QString, url);
        QFETCH(bool, plays);
        Rig rig;
        QTemporaryDir music;
        const QString folder = files::canonicalFolder(music.path());
        const QString chosen = folder + QStringLiteral("/song.wav");
        const QString other = folder + QStringLiteral("/other.wav");
        const QString link = folder + QStringLiteral("/link.wav");
        // Both files exist on disk and both have tracks, so a refusal of "other" can only come
        // from the permission check, not from a missing file or track.
        for (const QString& path : { chosen, other }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            rig.tone.addTrack(path, ToneAudioDecoder::Track {});
        }
        // The link points at the chosen song when it is made, before any choice.
        QVERIFY(QFile::link(chosen, link));
        // For the link row the link's name is chosen; retargeting it afterwards means the test
        // expects the permission to follow the file chosen, not the name.
        rig.commands.allowChosenFile(url == QLatin1String("link") ? link : chosen);
        if (url == QLatin1String("link")) {
            QVERIFY(QFile::remove(link));
            QVERIFY(QFile::link(other, link));
        }
        // Path per row: "chosen/.." becomes folder/x/../song.wav, which names the chosen song once
        // x exists.
        const QString path = url == QLatin1String("chosen") ? chosen
            : url == QLatin1String("chosen/..")             ? folder + QStringLiteral("/x/../song.wav")
            : url == QLatin1String("other")                 ? other
                                                            : link;
        // The x folder is created only for this row and before the play, so the dotted path goes
        // through a folder that really exists.
        if (url == QLatin1String("chosen/.."))
            QVERIFY(QDir(folder).mkdir(QStringLiteral("x")));
        QCOMPARE(rig.play({ { "Event", "PlayMusic" }, { "Url", path } }), QStringLiteral("RGBMusicPlay success"));
        QCOMPARE(rig.player.isPlaying(), plays);
    }

    // Each row pairs an event with the player state expected after it; unknown or missing events
    // leave playback running.
    void everyEventAnswersSuccess_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<int>("state");
        // States are stored as ints because the table column and QTEST compare int.
        const int playing = int(MusicPlayer::State::Playing);
        const int paused = int(MusicPlayer::State::Paused);
        QTest::newRow("pause") << QJsonObject { { "Event", "PauseMusic" } } << paused;
        QTest::newRow("unknown event") << QJsonObject { { "Event", "Dance" } } << playing;
        QTest::newRow("no event") << QJsonObject {} << playing;
        QTest::newRow("loop") << QJsonObject { { "Event", "PlayLoopMusic" } } << playing;
        // L comes as text and R as a number, covering both JSON forms in one request.
        QTest::newRow("volume") << QJsonObject { { "Event", "SetPlayerVolume" }, { "L", "30" }, { "R", 40 } }
                                << playing;
        QTest::newRow("mute") << QJsonObject { { "Event", "SetMute" }, { "L", "0" }, { "R", "0" } } << playing;
    }
    void everyEventAnswersSuccess()
    {
        QFETCH(QJsonObject, members);
        Rig rig;
        // Playback is started first so that every row begins from the Playing state.
        rig.play({ { "Event", "PlayMusic" }, { "Url", "music/tone.wav" } });
        QCOMPARE(rig.play(members), QStringLiteral("RGBMusicPlay success"));
        QTEST(int(rig.player.state()), "state");
    }

    void volumesReachThePlayer()
    {
        Rig rig;
        rig.play({ { "Event", "SetPlayerVolume" }, { "L", "30" }, { "R", 40 } });
        // Text "30" and number 40 both arrive as integers in the player's volume pair.
        QCOMPARE(rig.player.playerVolume(), std::make_pair(30, 40));
    }

    // RefreshPosition is read as a base-ten number of milliseconds; unreadable or negative values
    // go to 0, and values past the 10 s track clamp to its end.
    void seekReadsBaseTen_data()
    {
        QTest::addColumn<QJsonValue>("position");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("text") << QJsonValue("3000") << qint64(3000);
        QTest::newRow("number") << QJsonValue(4000) << qint64(4000);
        QTest::newRow("not a number") << QJsonValue("abc") << qint64(0);
        QTest::newRow("negative") << QJsonValue("-20") << qint64(0);
        QTest::newRow("past the end") << QJsonValue("60000") << qint64(10000);
        // 99999999999 overflows a 32-bit int, yet it still clamps to the end (10000) instead of
        // wrapping.
        QTest::newRow("past int") << QJsonValue("99999999999") << qint64(10000);
        QTest::newRow("absent") << QJsonValue() << qint64(0);
    }
    void seekReadsBaseTen()
    {
        QFETCH(QJsonValue, position);
        Rig rig;
        rig.play({ { "Event", "PlayMusic" }, { "Url", "music/tone.wav" } });
        // The player is first moved to 1000 ms, so a result of 0 proves that a seek happened.
        rig.player.seek(1000);
        QJsonObject members { { "Event", "SeekPosition" } };
        // A default QJsonValue is Null, so the "absent" row sends SeekPosition with no
        // RefreshPosition member.
        if (!position.isNull())
            members.insert(QStringLiteral("RefreshPosition"), position);
        QCOMPARE(rig.play(members), QStringLiteral("RGBMusicPlay success"));
        QTEST(rig.player.positionMs(), "ms");
    }

    // GetMusicInfo reports the fixture's Title tag, an empty string for the missing Artist, and
    // the 10 s length as "00:10".
    void getMusicInfoAnswersTheTrack()
    {
        Rig rig;
        rig.play({ { "Event", "PlayMusic" }, { "Url", "music/tone.wav" } });
        QString answer;
        rig.commands.GetMusicInfo({}, [&answer](bool success, const QString& text) {
            QVERIFY(success);
            answer = text;
        });
        const QJsonObject info = QJsonDocument::fromJson(answer.toUtf8()).object();
        QCOMPARE(info.value("Title").toString(), QStringLiteral("Tone"));
        QCOMPARE(info.value("Artist").toString(), QString());
        QCOMPARE(info.value("Time").toString(), QStringLiteral("00:10"));
    }

    void forwardsThePlayersEvents()
    {
        Rig rig;
        QSignalSpy events(&rig.commands, &MusicCommands::hostEvent);
        rig.play({ { "Event", "PlayMusic" }, { "Url", "music/tone.wav" } });
        // One player step followed by one refresh must forward exactly one hostEvent, named
        // OnRGBMusicData.
        rig.player.step();
        rig.audio.refreshDatas();
        QCOMPARE(events.count(), 1);
        QCOMPARE(events.at(0).at(0).toString(), QStringLiteral("OnRGBMusicData"));
    }
};

// GUI-less main: a QCoreApplication drives the event loop for the signal spy.
QTEST_GUILESS_MAIN(TestMusicCommands)
#include "tst_music_commands.moc"
