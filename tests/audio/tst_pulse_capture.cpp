// Playback through PulseAudio, heard where a listener would: a private server with a null sink, whose monitor
// parec records while the player plays a tone file the test wrote. The capture must hold the tone per channel.
#include "audio/music_player.h"
#include "audio/null_audio_output.h"
#include "platform/linux/audio/fftw_spectrum.h"
#include "platform/linux/audio/pulse_audio_output.h"
#include "platform/linux/audio/sndfile_audio_decoder.h"
#include "platform/linux/steady_clock.h"
#include "tone_file.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <vector>

#include <sndfile.h>

// Runs one private PulseAudio server for the whole class: initTestCase starts it, cleanupTestCase
// stops it, and the test in between plays into its null sink.
class TestPulseCapture : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;
    QProcess m_server;
    QString m_parec;

private slots:
    void initTestCase()
    {
        const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        m_parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        // Skips instead of failing when either tool is missing, so machines without PulseAudio
        // still pass.
        if (pulseaudio.isEmpty() || m_parec.isEmpty())
            QSKIP("pulseaudio or parec is not installed (scripts/install-deps installs pulseaudio-utils)");
        // A server of our own: private runtime folder and home, one null sink, no card needed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A private runtime folder and HOME keep the server's socket and state apart from any user
        // server; removing PULSE_SERVER makes clients look for the socket under XDG_RUNTIME_DIR.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("HOME"), m_runtime.path());
        environment.remove(QStringLiteral("PULSE_SERVER"));
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts with no default configuration, in the foreground, never idling out, with no pid
        // file, anonymous clients allowed and one null sink named tv_null.
        m_server.start(pulseaudio,
            { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix auth-anonymous=1"), QStringLiteral("-L"),
                QStringLiteral("module-null-sink sink_name=tv_null") });
        QVERIFY(m_server.waitForStarted());
        // The server is ready once its socket file appears.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_runtime.filePath("pulse/native")), 20000);
        // The player in this process finds the server the same way.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qunsetenv("PULSE_SERVER");
    }

    // Asks the server to stop first and kills it only if it has not finished within 5 s.
    void cleanupTestCase()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    void nullSinkHearsTheTone()
    {
        const QString file = m_runtime.filePath("tone.wav");
        QVERIFY(writeTone(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2));

        QProcess recorder;
        recorder.setProcessEnvironment(m_server.processEnvironment());
        // Records the null sink's monitor as raw interleaved float32 stereo at 44.1 kHz, which is
        // 8 bytes per frame.
        recorder.start(m_parec,
            { QStringLiteral("-d"), QStringLiteral("tv_null.monitor"), QStringLiteral("--raw"),
                QStringLiteral("--format=float32le"), QStringLiteral("--channels=2"), QStringLiteral("--rate=44100") });
        QVERIFY(recorder.waitForStarted());
        QByteArray captured;
        // The recorder is connected once the monitor delivers (silence until the player starts).
        QTRY_VERIFY_WITH_TIMEOUT((captured += recorder.readAllStandardOutput()).size() > 0, 20000);

        SndfileAudioDecoder decoder;
        PulseAudioOutput pulse;
        SteadyClock clock;
        // The null output is passed alongside PulseAudio, and the check on outputName below proves
        // PulseAudio was the one used.
        NullAudioOutput silence(clock);
        FftwSpectrum spectrum;
        {
            // The player lives in its own block so it is destroyed before the wait and the end of
            // the recording.
            MusicPlayer player(decoder, pulse, silence, spectrum);
            player.start();
            QString error;
            QVERIFY2(player.open(file, &error), qPrintable(error));
            player.play();
            QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 20000);
            QCOMPARE(player.outputName(), QStringLiteral("PulseAudio"));
        }
        // What was still buffered in the server reaches the monitor.
        QTest::qWait(500);
        recorder.terminate();
        QVERIFY(recorder.waitForFinished(5000));
        captured += recorder.readAllStandardOutput();

        // Whole frames only: a trailing partial frame is dropped, and the copy reads no more than
        // frames * 8 bytes.
        const int frames = captured.size() / 8;
        std::vector<float> samples(size_t(frames) * 2);
        std::memcpy(samples.data(), captured.constData(), samples.size() * sizeof(float));
        // The loudest 512-frame window of the capture.
        const int window = FftwSpectrum::kWindowLength;
        int best = -1;
        double bestEnergy = 0;
        // The windows do not overlap, and energy is summed over the left channel (even indices)
        // only.
        for (int start = 0; start + window <= frames; start += window) {
            double energy = 0;
            for (int i = start; i < start + window; ++i)
                energy += double(samples[size_t(2 * i)]) * samples[size_t(2 * i)];
            if (energy > bestEnergy) {
                bestEnergy = energy;
                best = start;
            }
        }
        // If no window exceeds an energy of 1, the capture counts as silent.
        QVERIFY2(best >= 0 && bestEnergy > 1, "the capture is silent");
        for (int channel = 0; channel < 2; ++channel) {
            // De-interleaves one channel of the loudest window to feed the spectrum.
            std::vector<float> one(static_cast<size_t>(window));
            for (int i = 0; i < window; ++i)
                one[size_t(i)] = samples[size_t(2 * (best + i) + channel)];
            int amplitudes[257];
            spectrum.compute(one.data(), amplitudes);
            const int peak = int(std::max_element(amplitudes, amplitudes + 257) - amplitudes);
            // Left must peak at bin 5 and right at bin 12, the same bins the console test expects
            // from this tone.
            QCOMPARE(peak, channel == 0 ? 5 : 12);
            QVERIFY(amplitudes[peak] > 2500);
        }
    }
};

QTEST_GUILESS_MAIN(TestPulseCapture)
#include "tst_pulse_capture.moc"
