// The player and AudioData on a synthetic tone with a recording output: the state machine, the refresh, the
// spectrum, fades, loops, seeks and volumes. The player's thread is not started: the test plays chunk by chunk.
#include "audio/null_audio_output.h"
#include "platform/fake/fake_clock.h"
#include "player_rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Registers the one track every test opens as "tone", from the given parameters or a
// default-constructed Track, and spies on hostEvent, whose count is how the tests tell whether a
// refresh sent anything.
struct Rig : PlayerRig {
    explicit Rig(const ToneAudioDecoder::Track& track = {})
    {
        tone.addTrack(QStringLiteral("tone"), track);
    }
    QSignalSpy events { &audio, &AudioData::hostEvent };

    void steps(int count)
    {
        for (int i = 0; i < count; ++i)
            player.step();
    }
    // Plays until the stream stops by itself (bounded, so a broken player cannot hang the test).
    void toEnd()
    {
        for (int i = 0; i < 10000000 && player.step(); ++i) { }
    }
    // The level JSON of event i.
    QJsonObject levels(int i) const
    {
        // Argument 1 of a hostEvent is a list whose first entry is the script text
        // "VisualizeMusice(<json>)"; mid(16, size - 17) drops the 16-character call prefix and the
        // closing parenthesis, leaving the JSON.
        QString text = events.at(i).at(1).toList().at(0).toString();
        text = text.mid(16, text.size() - 17);
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }
    // The largest absolute sample of channel in output frames [from, to).
    float peak(int channel, qint64 from, qint64 to) const
    {
        float best = 0;
        const QVector<float>& samples = output.samples();
        // Samples are interleaved left then right, so channel c of frame i sits at 2 * i + c; a
        // range past the recorded samples is cut off at their end.
        for (qint64 i = from; i < to && 2 * i + channel < samples.size(); ++i)
            best = std::max(best, std::abs(samples.at(int(2 * i + channel))));
        return best;
    }
};

ToneAudioDecoder::Track track(int sampleRate, qint64 lengthMs, double amplitude = 0.5)
{
    ToneAudioDecoder::Track t;
    t.sampleRate = sampleRate;
    t.lengthMs = lengthMs;
    t.amplitude = amplitude;
    return t;
}

} // namespace

class TestAudioData : public QObject {
    Q_OBJECT
private slots:
    // Each row applies its actions, then checks the player's state, AudioData's isPlaying and
    // isRefreshing flags, and whether one refresh after one more step sends an event. The flags
    // follow the page's calls while sending follows the player's state, which is why the two
    // differ in several rows.
    void stateMachine_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("isPlaying");
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<bool>("sends");
        const int stopped = int(MusicPlayer::State::Stopped);
        const int playing = int(MusicPlayer::State::Playing);
        const int paused = int(MusicPlayer::State::Paused);
        QTest::newRow("play") << QStringList { "open", "play" } << playing << true << true << true;
        QTest::newRow("pause") << QStringList { "open", "play", "step", "pause" } << paused << false << false << false;
        QTest::newRow("resume") << QStringList { "open", "play", "step", "pause", "resume" } << playing << true << true
                                << true;
        QTest::newRow("stop") << QStringList { "open", "play", "step", "stop" } << stopped << false << false << false;
        // ResumeMusic on a stopped player sets both flags but starts nothing, so no event is sent.
        QTest::newRow("resume when stopped") << QStringList { "open", "resume" } << stopped << true << true << false;
        // PlayLoopMusic starts the player without touching the flags, and the refresh still sends.
        QTest::newRow("loop plays, flag untouched") << QStringList { "open", "loop" } << playing << false << false
                                                    << true;
        // Play with no source, or with a source that failed to open, sets the flags but leaves the
        // player stopped.
        QTest::newRow("play before any source") << QStringList { "play" } << stopped << true << true << false;
        QTest::newRow("play a missing file") << QStringList { "open missing", "play" } << stopped << true << true
                                             << false;
        // After the stream ends by itself the player is stopped while the flags stay set, and
        // nothing is sent.
        QTest::newRow("track ends by itself") << QStringList { "open", "play", "end" } << stopped << true << true
                                              << false;
        // Opening a source again stops the playing one and keeps the flags as they were.
        QTest::newRow("new source stops the old") << QStringList { "open", "play", "step", "open" } << stopped << true
                                                  << true << false;
    }
    void stateMachine()
    {
        QFETCH(QStringList, actions);
        Rig rig(track(8000, 2000));
        for (const QString& action : actions) {
            if (action == "open")
                rig.audio.SetSource(QStringLiteral("tone"));
            else if (action == "open missing")
                rig.audio.SetSource(QStringLiteral("missing"));
            else if (action == "play")
                rig.audio.PlayMusic();
            else if (action == "pause")
                rig.audio.pauseMusic();
            else if (action == "resume")
                rig.audio.ResumeMusic();
            else if (action == "stop")
                rig.audio.stopMusic();
            else if (action == "loop")
                rig.audio.PlayLoopMusic();
            else if (action == "step")
                rig.steps(1);
            else if (action == "end")
                rig.toEnd();
        }
        QTEST(int(rig.player.state()), "state");
        QTEST(rig.audio.isPlaying(), "isPlaying");
        QTEST(rig.audio.isRefreshing(), "refreshing");
        // One more step gives a playing player fresh data. The tick count rises by one on every
        // refreshDatas whether or not it sends, and the spy starts empty, so the event count here
        // is 0 or 1.
        rig.steps(1);
        const int ticks = rig.audio.tickCount();
        rig.audio.refreshDatas();
        QCOMPARE(rig.audio.tickCount(), ticks + 1);
        QTEST(rig.events.count() == 1, "sends");
    }

    void refreshSendsTheSpectrumInOrder()
    {
        Rig rig;
        QStringList order;
        connect(&rig.audio, &AudioData::positionChanged, this, [&] { order << "position"; });
        connect(&rig.audio, &AudioData::amplitudeChanged, this, [&] { order << "amplitude"; });
        connect(&rig.audio, &AudioData::pcmDataChanged, this, [&] { order << "pcmData"; });
        connect(&rig.audio, &AudioData::hostEvent, this, [&] { order << "event"; });
        rig.audio.SetSource(QStringLiteral("tone"));
        rig.audio.PlayMusic();
        rig.steps(3);
        rig.audio.refreshDatas();
        // Within one refresh the three property signals all come before the host event.
        QCOMPARE(order, (QStringList { "position", "amplitude", "pcmData", "event" }));
        QCOMPARE(rig.events.count(), 1);
        QCOMPARE(rig.events.at(0).at(0).toString(), QStringLiteral("OnRGBMusicData"));
        const QVariantList args = rig.events.at(0).at(1).toList();
        // The second argument is the page address; the first is the script call.
        QCOMPARE(args.at(1).toString(), QStringLiteral("http://app.tessavine.local/local/black/client.html"));
        QVERIFY(args.at(0).toString().startsWith(QStringLiteral("VisualizeMusice({\n")));
        QVERIFY(args.at(0).toString().endsWith(QStringLiteral("}\n)")));
        // The call's argument is exactly the pcmData() text, with the same prefix and closing
        // parenthesis stripped as in Rig::levels.
        QCOMPARE(args.at(0).toString().mid(16, args.at(0).toString().size() - 17), rig.audio.pcmData());

        const QJsonObject levels = rig.levels(0);
        const QJsonArray left = levels.value("LeftChannel").toArray();
        const QJsonArray right = levels.value("RightChannel").toArray();
        // A real FFT of 512 samples has 512 / 2 + 1 = 257 bins, from 0 Hz up to half the sample
        // rate.
        QCOMPARE(left.size(), 257);
        QCOMPARE(right.size(), 257);
        // 440 Hz and 1 kHz at 44.1 kHz over 512 samples: bins 5 and 12 (5.1 and 11.6).
        QCOMPARE(peakBin(left), 5);
        QCOMPARE(peakBin(right), 12);
        QVERIFY(left.at(5).toInt() > 3000);
        // Bin 100 lies near 100 × 44100 / 512 ≈ 8.6 kHz, far from either tone, so it stays low.
        QVERIFY(left.at(100).toInt() < 100);
        // amplitude() equals the value of right-channel bin 171 in the same refresh.
        QCOMPARE(rig.audio.amplitude(), right.at(171).toInt());
        QCOMPARE(levels.value("Position").toInt(), rig.audio.position());
        // Rotate reads 1 on the first refresh; longTrackShowsMinutesWithinTheHour sees 2 on the
        // second.
        QCOMPARE(levels.value("Rotate").toString(), QStringLiteral("1"));
    }

    void longTrackShowsMinutesWithinTheHour()
    {
        // 3725250 ms is 1 h 2 min 5.25 s, so both the length and a seek to 3725000 ms read as
        // 02:05: the hours are left out of the text.
        Rig rig(track(8000, 3725250));
        rig.audio.SetSource(QStringLiteral("tone"));
        rig.audio.PlayMusic();
        rig.audio.seekPosition(3725000);
        rig.steps(1);
        rig.audio.refreshDatas();
        QCOMPARE(rig.audio.positionText(), QStringLiteral("02:05"));
        QCOMPARE(rig.levels(0).value("CurTime").toString(), QStringLiteral("02:05"));
        // SeekTime reads 0 on the first refresh and equals lengthValue() from the second refresh
        // on.
        QCOMPARE(rig.levels(0).value("SeekTime").toString(), QStringLiteral("0"));
        const QJsonObject info = QJsonDocument::fromJson(rig.audio.GetMusicInfo().toUtf8()).object();
        QCOMPARE(info.value("Time").toString(), QStringLiteral("02:05"));
        QCOMPARE(rig.audio.lengthValue(), 125004);
        rig.audio.refreshDatas();
        QCOMPARE(rig.levels(1).value("SeekTime").toString(), QStringLiteral("125004"));
        QCOMPARE(rig.levels(1).value("Rotate").toString(), QStringLiteral("2"));
    }

    void nothingAfterStopAndTicksKeepCounting()
    {
        Rig rig;
        rig.audio.SetSource(QStringLiteral("tone"));
        rig.audio.PlayMusic();
        rig.steps(2);
        rig.audio.refreshDatas();
        rig.audio.stopMusic();
        for (int i = 0; i < 3; ++i)
            rig.audio.refreshDatas();
        // Only the refresh before stopMusic sends. The tick count is 1 + 3 = 4, and stop puts the
        // position back to 0.
        QCOMPARE(rig.events.count(), 1);
        QCOMPARE(rig.audio.tickCount(), 4);
        QCOMPARE(rig.player.positionMs(), qint64(0));
        // The source stays and the counters are not reset by a new source.
        rig.audio.SetSource(QStringLiteral("tone"));
        QCOMPARE(rig.audio.tickCount(), 4);
        QVERIFY(rig.audio.positionText() != QStringLiteral("")); // kept from the last refresh
    }

    void playDoesNotFadeButResumeDoes()
    {
        Rig rig(track(8000, 20000, 1.0));
        rig.audio.SetSource(QStringLiteral("tone"));
        rig.audio.PlayMusic();
        rig.steps(8);
        // Play starts at full volume: the full-scale tone already peaks above 0.99 within the
        // first 1024 frames.
        QVERIFY(rig.peak(0, 0, 1024) > 0.99f);
        rig.audio.pauseMusic();
        // The output counts frames, so this marks the first frame written after the resume.
        const qint64 resumedAt = rig.output.framesWritten();
        rig.audio.ResumeMusic();
        // 6 * 8000 / 1024 is 46 in integer arithmetic: 47104 frames at the test's 1024-frame
        // chunks, about 5.9 s at 8 kHz.
        rig.steps(6 * 8000 / 1024);
        // 20 at the resume point, 50 half-way, 80 from five seconds on.
        QVERIFY(std::abs(rig.peak(0, resumedAt, resumedAt + 400) - 0.2f) < 0.03f);
        QVERIFY(std::abs(rig.peak(0, resumedAt + 19800, resumedAt + 20200) - 0.5f) < 0.03f);
        QVERIFY(std::abs(rig.peak(0, resumedAt + 41000, resumedAt + 44000) - 0.8f) < 0.01f);
        const QJsonObject info = QJsonDocument::fromJson(rig.audio.GetMusicInfo().toUtf8()).object();
        // GetMusicInfo reports the fade's end value as the left volume.
        QCOMPARE(info.value("LeftVolume").toString(), QStringLiteral("80"));
    }

    void loopPlaysTheFirstFiveSecondsAHundredTimes()
    {
        Rig rig(track(8000, 8000));
        // Samples are not kept, so the four million frames below are only counted.
        rig.output.setKeepSamples(false);
        rig.audio.SetSource(QStringLiteral("tone"));
        rig.audio.PlayLoopMusic();
        qint64 furthest = 0;
        for (int i = 0; i < 4000; ++i) {
            rig.player.step();
            furthest = std::max(furthest, rig.player.positionMs());
        }
        QVERIFY(furthest <= 5000);
        rig.toEnd();
        // 100 loops of 5 s at 8 kHz are 100 × 5 × 8000 = 4,000,000 frames. The remaining 3 × 8000
        // = 24,000 frames are the 3 s that the 8 s track runs past 5 s, played once the loops are
        // done.
        QCOMPARE(rig.output.framesWritten(), qint64(100) * 5 * 8000 + 3 * 8000);
    }

    void seekClampsToTheTrack_data()
    {
        QTest::addColumn<qint64>("to");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("plays");
        // The default track is 10000 ms long, as the past-the-end row shows: a negative seek
        // clamps to 0 and a seek past the end clamps to the length.
        QTest::newRow("inside") << qint64(3000) << qint64(3000) << true;
        QTest::newRow("negative") << qint64(-5) << qint64(0) << true;
        QTest::newRow("past the end") << qint64(99999999) << qint64(10000) << false;
    }
    void seekClampsToTheTrack()
    {
        QFETCH(qint64, to);
        Rig rig;
        rig.audio.SetSource(QStringLiteral("tone"));
        rig.audio.PlayMusic();
        rig.steps(1);
        rig.audio.seekPosition(to);
        QTEST(rig.player.positionMs(), "position");
        // What was queued before the seek is dropped; at the end the track stops by itself.
        const int flushes = rig.output.flushCount();
        rig.steps(1);
        QTEST(rig.output.flushCount() > flushes, "plays");
        QTEST(rig.player.isPlaying(), "plays");
    }

    void playerAndMasterVolumes()
    {
        Rig rig(track(8000, 20000, 1.0));
        rig.audio.SetSource(QStringLiteral("tone"));
        // Player volumes are percentages per channel: 50 and 25 halve and quarter the full-scale
        // tone, checked over the first 2048 frames.
        rig.audio.SetPlayerVolume(QStringLiteral("50"), QStringLiteral("25"));
        rig.audio.PlayMusic();
        rig.steps(2);
        QVERIFY(std::abs(rig.peak(0, 0, 2048) - 0.5f) < 0.01f);
        QVERIFY(std::abs(rig.peak(1, 0, 2048) - 0.25f) < 0.01f);
        // The master stage silences the output; the lighting still follows the music.
        rig.audio.SetMute(QStringLiteral("0"), QStringLiteral("0"));
        // Clearing the recorded samples makes the peak below cover only frames written after the
        // mute.
        rig.output.clearSamples();
        rig.steps(2);
        QCOMPARE(rig.peak(0, 0, 2048), 0.f);
        rig.audio.refreshDatas();
        // 440 Hz at 8 kHz: bin 28.
        const QJsonArray left = rig.levels(0).value("LeftChannel").toArray();
        QCOMPARE(peakBin(left), 28);
        QVERIFY(left.at(28).toInt() > 1000);
        // Out of range and non-numeric texts.
        rig.audio.SetPlayerVolume(QStringLiteral("250"), QStringLiteral("x"));
        const QJsonObject info = QJsonDocument::fromJson(rig.audio.GetMusicInfo().toUtf8()).object();
        // 250 is clamped to 100 and the non-numeric text reads as 0.
        QCOMPARE(info.value("LeftVolume").toString(), QStringLiteral("100"));
        QCOMPARE(info.value("RightVolume").toString(), QStringLiteral("0"));
    }

    // A track that plays to its end: the next refresh notices, stops the refreshes and their events, and
    // leaves the position at the length; it says so once.
    void trackEndIsNoticedOnce()
    {
        Rig rig(track(8000, 1000));
        QSignalSpy ended(&rig.audio, &AudioData::playbackEnded);
        QSignalSpy playing(&rig.audio, &AudioData::isPlayingChanged);
        rig.audio.SetSource(QStringLiteral("tone"));
        rig.audio.PlayMusic();
        rig.steps(1);
        rig.audio.refreshDatas();
        QCOMPARE(rig.events.count(), 1);
        rig.toEnd();
        QVERIFY(rig.player.hasEnded());
        // toEnd leaves the player ended with the position at the track's 1000 ms length, but
        // AudioData notices only on its next refresh.
        QCOMPARE(rig.player.positionMs(), 1000);
        rig.audio.refreshDatas();
        QCOMPARE(ended.count(), 1);
        QVERIFY(ended.at(0).at(0).toLongLong() >= 0);
        QVERIFY(!rig.audio.isPlaying());
        QVERIFY(!rig.audio.isRefreshing());
        QCOMPARE(rig.audio.position(), 1000);
        QCOMPARE(rig.audio.positionText(), QStringLiteral("00:01"));
        QCOMPARE(playing.count(), 2); // the play, then the end
        // A second refresh after the end neither signals the end again nor sends an event.
        rig.audio.refreshDatas();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(rig.events.count(), 1);
        // Played again, it starts from the beginning.
        rig.audio.PlayMusic();
        QVERIFY(!rig.player.hasEnded());
        QCOMPARE(rig.player.positionMs(), 0);
    }

    // Where playback stands, as "GetMusicInfo" tells it.
    void infoSaysWherePlaybackStands_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("position");
        QTest::newRow("opened, not played") << QStringList {} << "stopped" << 0;
        // 1024 frames at 8 kHz is 128 ms, the amount one step plays here; pausing keeps that
        // position and stopping resets it to 0.
        QTest::newRow("playing") << QStringList { "play", "step" } << "playing" << 128;
        QTest::newRow("paused") << QStringList { "play", "step", "pause" } << "paused" << 128;
        QTest::newRow("stopped") << QStringList { "play", "step", "stop" } << "stopped" << 0;
        QTest::newRow("played to its end") << QStringList { "play", "end" } << "ended" << 1000;
        // Seeking after the end reports "stopped", not "ended", at the sought 500 ms.
        QTest::newRow("ended, then sought") << QStringList { "play", "end", "seek" } << "stopped" << 500;
    }
    void infoSaysWherePlaybackStands()
    {
        QFETCH(QStringList, actions);
        Rig rig(track(8000, 1000));
        rig.audio.SetSource(QStringLiteral("tone"));
        for (const QString& action : actions) {
            if (action == "play")
                rig.audio.PlayMusic();
            else if (action == "step")
                rig.steps(1);
            else if (action == "pause")
                rig.audio.pauseMusic();
            else if (action == "stop")
                rig.audio.stopMusic();
            else if (action == "end")
                rig.toEnd();
            else if (action == "seek")
                rig.audio.seekPosition(500);
        }
        const QJsonObject info = QJsonDocument::fromJson(rig.audio.GetMusicInfo().toUtf8()).object();
        QTEST(info.value("State").toString(), "state");
        QTEST(info.value("Position").toInt(), "position");
        // Every row's position is under 10 s, so CurTime has the form 00:0N with N whole seconds;
        // Time is the 1 s length.
        QCOMPARE(info.value("CurTime").toString(), QStringLiteral("00:0%1").arg(info.value("Position").toInt() / 1000));
        QCOMPARE(info.value("Time").toString(), QStringLiteral("00:01"));
    }

    void infoBeforeAnyTrack()
    {
        Rig rig;
        const QJsonObject info = QJsonDocument::fromJson(rig.audio.GetMusicInfo().toUtf8()).object();
        // With no track the title is empty, the length text is 00:00 and the volume starts at 100.
        QCOMPARE(info.value("Title").toString(), QString());
        QCOMPARE(info.value("Time").toString(), QStringLiteral("00:00"));
        QCOMPARE(info.value("LeftVolume").toString(), QStringLiteral("100"));
        QCOMPARE(rig.audio.lengthValue(), 0);
    }

    void playsIntoTheFallbackWithoutASoundServer()
    {
        Rig rig;
        // With the main output unavailable, every frame goes to the fallback. Three steps write 3
        // × kChunkFrames there and none to the output, and the refresh still sends.
        rig.output.setAvailable(false);
        rig.audio.SetSource(QStringLiteral("tone"));
        rig.audio.PlayMusic();
        rig.steps(3);
        QCOMPARE(rig.output.framesWritten(), qint64(0));
        QCOMPARE(rig.silence.framesWritten(), qint64(3 * MusicPlayer::kChunkFrames));
        QCOMPARE(rig.player.outputName(), QStringLiteral("fake output"));
        rig.audio.refreshDatas();
        QCOMPARE(rig.events.count(), 1);
    }

    void nullOutputKeepsRealTimePace()
    {
        FakeClock clock;
        NullAudioOutput output(clock);
        // Opened at 1000 Hz, each frame written moves the fake clock by 1 ms: 500 frames take it
        // to 500000 us, and 1000 more take it to 1500000 us.
        QVERIFY(output.open(1000));
        // 2000 floats hold 1000 interleaved stereo frames, the largest write below.
        float samples[2000] = {};
        QVERIFY(output.write(samples, 500));
        QCOMPARE(clock.nowUs(), qint64(500000));
        QVERIFY(output.write(samples, 1000));
        QCOMPARE(clock.nowUs(), qint64(1500000));
        // A writer that paused starts a new pace instead of rushing to catch up.
        clock.advanceUs(2000000);
        QVERIFY(output.write(samples, 100));
        // After the clock jumps to 3500000 us, 100 frames end at 3600000 us: 100 ms from the jump,
        // not measured from the old pace.
        QCOMPARE(clock.nowUs(), qint64(3600000));
    }

    void playerThreadPlaysAndStops()
    {
        // The thread and the GUI-side calls together; pacing comes from a real-time null output.
        ToneAudioDecoder tone;
        tone.addTrack(QStringLiteral("tone"), track(8000, 60000));
        FakeClock clock;
        NullAudioOutput silence(clock);
        FakeAudioOutput output;
        output.setKeepSamples(false);
        FftwSpectrum spectrum;
        auto player = std::make_unique<MusicPlayer>(tone, output, silence, spectrum);
        // start() runs the player's thread, so play() and the later calls come from this thread
        // while the other one steps.
        player->start();
        QVERIFY(player->open(QStringLiteral("tone"), nullptr));
        player->play();
        // 8000 frames is one second of the 8 kHz track; QTRY_VERIFY keeps the event loop turning
        // while it waits.
        QTRY_VERIFY(output.framesWritten() > 8000);
        int left[257];
        int right[257];
        QCOMPARE(player->latestSpectrum(left, right), 257);
        player->pause();
        // The player is destroyed while its thread runs, before the decoder and outputs it was
        // given, which are declared earlier.
        player.reset();
    }
};

QTEST_GUILESS_MAIN(TestAudioData)
#include "tst_audio_data.moc"
