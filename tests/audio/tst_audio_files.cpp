// The library backends on files the test writes itself: a 440 Hz / 1 kHz tone through libsndfile (and MP3
// through libmpg123 where libsndfile here can write it), tags written with TagLib, and files that must not play.
#include "audio/audio_data.h"
#include "platform/fallback_audio_decoder.h"
#include "audio/music_player.h"
#include "platform/fake/fake_audio_output.h"
#include "platform/linux/audio/fftw_spectrum.h"
#include "platform/linux/audio/mpg123_audio_decoder.h"
#include "platform/linux/audio/sndfile_audio_decoder.h"
#include "tone_file.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace {

// The index of the first largest value.
int argmax(const int* values, int count)
{
    return int(std::max_element(values, values + count) - values);
}

// Returns the nearest spectrum bin, hz × window length / rate, rounded. With 512 samples (257
// bins), 440 Hz at 44100 Hz gives 5.1, so bin 5, and 1 kHz at 48000 Hz gives 10.7, so bin 11.
int binOf(double hz, int rate)
{
    return int(std::lround(hz * FftwSpectrum::kWindowLength / rate));
}

} // namespace

class TestAudioFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Files live in the temporary directory, which is removed along with the test object.
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // Plays a second of path through the player and checks the spectrum's peaks per channel.
    static void checkPeaks(AudioDecoder& decoder, const QString& file, int rate)
    {
        FakeAudioOutput output;
        FakeAudioOutput silence;
        FftwSpectrum spectrum;
        MusicPlayer player(decoder, output, silence, spectrum);
        QString error;
        QVERIFY2(player.open(file, &error), qPrintable(error));
        player.play();
        for (int i = 0; i < 20; ++i)
            player.step();
        int left[257];
        int right[257];
        QCOMPARE(player.latestSpectrum(left, right), 257);
        QCOMPARE(argmax(left, 257), binOf(440, rate));
        QCOMPARE(argmax(right, 257), binOf(1000, rate));
        QVERIFY(left[binOf(440, rate)] > 2500);
        QCOMPARE(output.sampleRate(), rate);
    }

private slots:
    void decodesEveryFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::newRow("WAV") << int(SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100;
        QTest::newRow("FLAC") << int(SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 44100;
        QTest::newRow("Ogg Vorbis") << int(SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 44100;
        // Opus is written at 48000 Hz, the rate the Opus codec works at.
        QTest::newRow("Opus") << int(SF_FORMAT_OGG | SF_FORMAT_OPUS) << 48000;
    }
    void decodesEveryFormat()
    {
        QFETCH(int, format);
        QFETCH(int, rate);
        // Every row writes to the same name; the row's format, not the extension, decides the
        // contents.
        const QString file = path("tone.audio");
        QVERIFY(writeTone(file, format, rate, 2));
        SndfileAudioDecoder decoder;
        checkPeaks(decoder, file, rate);
        QString error;
        // The decoder is opened again directly so its info can be read after checkPeaks.
        QVERIFY(decoder.open(file, &error));
        QCOMPARE(decoder.info().channels, 2);
        // The frame count may differ from 2 s worth of frames by up to rate / 10 frames, a tenth
        // of a second.
        QVERIFY(std::abs(decoder.info().frames - 2 * rate) < rate / 10);
    }

    void decodesMp3WithMpg123()
    {
        const QString file = path("tone.mp3");
        // Writing MP3 depends on how libsndfile here was built; without it there is nothing to
        // decode.
        if (!writeTone(file, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2))
            QSKIP("libsndfile here cannot write MP3, so there is no MP3 to decode");
        Mpg123AudioDecoder decoder;
        checkPeaks(decoder, file, 44100);
        QString error;
        QVERIFY(decoder.open(file, &error));
        QVERIFY(std::abs(decoder.info().frames - 2 * 44100) < 44100 / 10);
    }

    void readsTagsWrittenByTagLib()
    {
        const QString file = path("tagged.flac");
        QVERIFY(writeTone(file, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1));
        // The list pairs TagLib property keys with values. names below gives the decoder's tag
        // name for each entry in the same order, so DATE is read back as Year and LABEL as
        // Publisher.
        const QList<QPair<const char*, QString>> written {
            { "TITLE", QStringLiteral(u"Tone 音") },
            { "ARTIST", QStringLiteral("Artist") },
            { "ALBUM", QStringLiteral("Album") },
            { "DATE", QStringLiteral("2024") },
            { "COMMENT", QStringLiteral("Comment") },
            { "TRACKNUMBER", QStringLiteral("7") },
            { "GENRE", QStringLiteral("Genre") },
            { "ALBUMARTIST", QStringLiteral("Album Artist") },
            { "COMPOSER", QStringLiteral("Composer") },
            { "ORIGINALARTIST", QStringLiteral("Original") },
            { "COPYRIGHT", QStringLiteral("Copyright") },
            { "URL", QStringLiteral("https://example.org/") },
            { "ENCODEDBY", QStringLiteral("Encoder") },
            { "LABEL", QStringLiteral("Publisher") },
        };
        {
            // The inner scope destroys the FileRef after saving, so the file is written and closed
            // before the decoder reads it.
            TagLib::FileRef ref(file.toUtf8().constData());
            QVERIFY(!ref.isNull());
            TagLib::PropertyMap properties;
            for (const auto& [key, value] : written)
                properties.insert(key, TagLib::String(value.toUtf8().constData(), TagLib::String::UTF8));
            ref.file()->setProperties(properties);
            QVERIFY(ref.save());
        }
        SndfileAudioDecoder decoder;
        QString error;
        QVERIFY2(decoder.open(file, &error), qPrintable(error));
        const TrackTags tags = decoder.tags();
        const QStringList names { "Title", "Artist", "Album", "Year", "Comment", "TrackNum", "Genre", "AlbumArtist",
            "Composer", "OriginalArtist", "Copyright", "URL", "Encoder", "Publisher" };
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(tags.value(names.at(i)), written.at(i).second);
    }

    void refusesWhatCannotPlay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QByteArray hostileChannels;
        {
            // A well-formed WAV file of 16 channels: more than the player takes.
            QByteArray h("RIFF\x64\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x10\x00\x44\xac\x00\x00", 28);
            h += QByteArray("\x80\x88\x15\x00\x20\x00\x10\x00" "data\x40\x00\x00\x00", 16);
            h += QByteArray(64, '\0');
            hostileChannels = h;
        }
        // Empty contents mean no file is written at all.
        QTest::newRow("missing") << "missing.wav" << QByteArray();
        QTest::newRow("not audio") << "text.wav" << QByteArray("this is not audio at all, only text\n");
        QTest::newRow("header claims more than the file holds") << "short.wav" << QByteArray("truncate");
        QTest::newRow("hostile channel count") << "channels.wav" << hostileChannels;
    }
    void refusesWhatCannotPlay()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        const QString file = m_dir.filePath(name);
        // "truncate" is a marker, not file contents. A 2 s WAV cut to 20000 bytes keeps a header
        // whose data size exceeds what is left.
        if (contents == "truncate") {
            QVERIFY(writeTone(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2));
            QVERIFY(QFile::resize(file, 20000));
        } else if (!contents.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(contents);
        }
        SndfileAudioDecoder sndfile;
        Mpg123AudioDecoder mpg123;
        FallbackAudioDecoder decoder({ &sndfile, &mpg123 });
        FakeAudioOutput output;
        FakeAudioOutput silence;
        FftwSpectrum spectrum;
        MusicPlayer player(decoder, output, silence, spectrum);
        QString error;
        // Every row must fail to open and must give a message.
        QVERIFY(!player.open(file, &error));
        QVERIFY(!error.isEmpty());
        // The page's way: nothing plays and the refreshes send nothing.
        AudioData audio(player);
        QSignalSpy events(&audio, &AudioData::hostEvent);
        audio.SetSource(file);
        audio.PlayMusic();
        QVERIFY(!player.step());
        audio.refreshDatas();
        QCOMPARE(events.count(), 0);
        QCOMPARE(output.framesWritten() + silence.framesWritten(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestAudioFiles)
#include "tst_audio_files.moc"
