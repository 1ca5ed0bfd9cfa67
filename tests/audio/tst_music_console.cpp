// Music lighting end to end through the scripting console: a tone file written by the test plays into the
// null output, the music page gets the spectrum every refresh, the tags come back, and a pause ends the events.
#include "support/console_run.h"
#include "support/lab_copy.h"
#include "player_rig.h"
#include "tone_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace {

// Page opened by OpenView; every music event must name this page.
const QString kMusicPage = QStringLiteral("http://app.tessavine.local/local/black/client.html");

// Writes a 20-second 44.1 kHz 16-bit FLAC tone, then tags it with TagLib; any failed step returns
// false. No album is set, so Album must come back empty.
bool writeTaggedTone(const QString& path)
{
    if (!writeTone(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 20))
        return false;
    TagLib::FileRef ref(path.toUtf8().constData());
    // A null FileRef means TagLib could not read the file, so there is nothing to tag.
    if (ref.isNull())
        return false;
    TagLib::PropertyMap properties;
    properties.insert("TITLE", TagLib::String("Test Tone"));
    properties.insert("ARTIST", TagLib::String("Tessavine"));
    ref.file()->setProperties(properties);
    return ref.save();
}

} // namespace

// One console process and its collected standard output, shared by both tests; the second test
// clears the output before reusing them.
class TestMusicConsole : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_console;
    QByteArray m_output;

    // Splits everything read so far into one JSON object per line; a line that is not JSON becomes
    // an empty object.
    QList<QJsonObject> lines() const
    {
        QList<QJsonObject> objects;
        for (const QByteArray& line : m_output.split('\n')) {
            if (!line.isEmpty())
                objects.append(QJsonDocument::fromJson(line).object());
        }
        return objects;
    }
    // Counts the quoted event name in the raw output so far, so a later count that has not grown
    // means no new events.
    int musicEvents() const { return m_output.count("\"OnRGBMusicData\""); }
    // Polls for up to 30 s; each poll first drains the console's stdout, so done always sees the
    // newest output.
    bool waitFor(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                m_output += m_console.readAllStandardOutput();
                return done();
            },
            30000);
    }

private slots:
    void playsPausesAndReportsTheSpectrum()
    {
        // The application folder holds music/, against which the relative URL "music/tone.flac"
        // resolves.
        QVERIFY(QDir().mkpath(m_dir.filePath("app/music")));
        QVERIFY(writeTaggedTone(m_dir.filePath("app/music/tone.flac")));
        support::ConsoleOptions options;
        options.appDir = m_dir.filePath("app");
        options.tempDir = m_dir.path();
        QProcessEnvironment environment = support::consoleEnvironment(options);
        // No sound server: the player must run into its null output (and stays silent on a desktop).
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_dir.filePath("no-server"));
        m_console.setProcessEnvironment(environment);
        m_console.start(support::binary(QStringLiteral("tessavine")), support::consoleArguments(options));
        QVERIFY(m_console.waitForStarted());
        // The console numbers requests from 1 in order: OpenView is 1, the play is 2 and
        // GetMusicInfo is 3, which the loop below reads by number.
        m_console.write(QStringLiteral("{\"FuncName\":\"OpenView\",\"Url\":\"%1\",\"Width\":\"400\",\"Height\":\"300\"}\n"
                                       "{\"FuncName\":\"RGBMusicPlay\",\"Event\":\"PlayMusic\",\"Url\":\"music/tone.flac\"}\n"
                                       "{\"FuncName\":\"GetMusicInfo\"}\n")
                            .arg(kMusicPage)
                            .toUtf8());
        // At least 15 spectrum events must arrive before the pause is sent.
        QVERIFY(waitFor([this] { return musicEvents() >= 15; }));
        // This pause is request 4; its reply marks the moment after which no event may appear.
        m_console.write("{\"FuncName\":\"RGBMusicPlay\",\"Event\":\"PauseMusic\"}\n");
        QVERIFY(waitFor([this] { return m_output.contains("{\"request\":4,"); }));
        // Several refresh periods with the player paused.
        QTest::qWait(400);
        // Closing stdin makes the console finish; it must exit with 0.
        m_console.closeWriteChannel();
        QVERIFY(m_console.waitForFinished(30000));
        m_output += m_console.readAllStandardOutput();
        QCOMPARE(m_console.exitCode(), 0);

        int events = 0;
        int lastRotate = 0;
        bool paused = false;
        // Lines are read in output order, so once reply 4 has set paused, any later OnRGBMusicData
        // line fails.
        for (const QJsonObject& line : lines()) {
            if (line.value("request").toInt() == 3) {
                QCOMPARE(line.value("reply").toString(), QStringLiteral("success"));
                const QJsonObject info = QJsonDocument::fromJson(line.value("text").toString().toUtf8()).object();
                QCOMPARE(info.value("Title").toString(), QStringLiteral("Test Tone"));
                QCOMPARE(info.value("Artist").toString(), QStringLiteral("Tessavine"));
                QCOMPARE(info.value("Album").toString(), QString());
                // The 20-second tone reports a length of "00:20".
                QCOMPARE(info.value("Time").toString(), QStringLiteral("00:20"));
            }
            if (line.value("request").toInt() == 4) {
                QCOMPARE(line.value("text").toString(), QStringLiteral("RGBMusicPlay success"));
                paused = true;
            }
            if (line.value("event").toString() != QLatin1String("OnRGBMusicData"))
                continue;
            QVERIFY2(!paused, "an event after the pause");
            ++events;
            QCOMPARE(line.value("page").toString(), kMusicPage);
            QString text = line.value("args").toArray().at(0).toString();
            QVERIFY(text.startsWith(QStringLiteral("VisualizeMusice(")) && text.endsWith(QLatin1Char(')')));
            // Strips "VisualizeMusice(" (16 characters) and the closing ')': for a text of length
            // n, mid(16, n - 17) keeps exactly the JSON between them.
            text = text.mid(16, text.size() - 17);
            const QJsonObject levels = QJsonDocument::fromJson(text.toUtf8()).object();
            const QJsonArray left = levels.value("LeftChannel").toArray();
            const QJsonArray right = levels.value("RightChannel").toArray();
            // Each channel carries 257 levels.
            QCOMPARE(left.size(), 257);
            QCOMPARE(right.size(), 257);
            // Every tick while playing sends one event.
            const int rotate = levels.value("Rotate").toString().toInt();
            // The first event may start at any Rotate value; after that each must be exactly one
            // higher, so a skipped or doubled tick fails.
            QVERIFY(lastRotate == 0 || rotate == lastRotate + 1);
            lastRotate = rotate;
            // Events from the first 100 ms are not checked for the peak; later ones must peak at
            // bin 5 on the left and bin 12 on the right.
            if (levels.value("Position").toInt() > 100) {
                QCOMPARE(peakBin(left), 5);
                QCOMPARE(peakBin(right), 12);
            }
        }
        QVERIFY(paused);
        QVERIFY(events >= 15);
    }

    // A one-second tone played to its end with the lab's keyboard lit by it: the events stop, "GetMusicInfo"
    // says the track ended, and the keyboard's last frame is its own kept lighting again, even when a music
    // frame was still on its way. How soon after the end the events stopped is a figure of the log.
    void trackEndHandsTheLightingBack()
    {
        // Works on a copy of the lab; an invalid copy ends the test at once.
        support::LabCopy lab;
        QVERIFY(lab.isValid());
        QVERIFY(QDir().mkpath(lab.path("music")));
        // A one-second WAV tone, so the track ends during the test.
        QVERIFY(writeTone(lab.path("music/second.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1));
        // Builds one NotifyRGBDevice request line; a Source member is added only when one is
        // given, and music frames pass "music".
        const auto frame = [&lab](const QString& data, const QString& source) {
            QJsonObject request { { "FuncName", "NotifyRGBDevice" }, { "Version", "TSV-KEYBD-K200" }, { "Data", data } };
            if (!source.isEmpty())
                request.insert("Source", source);
            return support::requestText(request) + '\n';
        };
        // The keyboard's own lighting: a static frame, kept once it has settled (the console waits for that).
        const support::ConsoleRun kept = lab.console({ support::requestText({ { "FuncName", "GetDevicesList" } }),
            frame("[\"ESC#FF0000\",\"F1#00FF00\"]", QString()).trimmed() });
        // The run that sets the kept lighting must exit cleanly before its frame is read.
        QCOMPARE(kept.exitCode, 0);
        // Everything after the first line of the lab tool's output is the keyboard's current
        // frame.
        const QString keptFrame = lab.labTool({ "frame", "keyboard" }).section('\n', 1);
        QVERIFY(!keptFrame.isEmpty());

        support::ConsoleOptions options = lab.consoleOptions();
        QProcessEnvironment environment = support::consoleEnvironment(options);
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + lab.path("no-server"));
        m_console.setProcessEnvironment(environment);
        // Cleared because the output buffer is shared with the first test, so event counts start
        // from zero.
        m_output.clear();
        m_console.start(support::binary(QStringLiteral("tessavine")), support::consoleArguments(options));
        QVERIFY(m_console.waitForStarted());
        int requests = 0;
        // Writes one line and returns the number the console gives it, counting from 1 like the
        // console does.
        const auto send = [this, &requests](const QString& line) {
            m_console.write(line.toUtf8());
            return ++requests;
        };
        send(QStringLiteral("{\"FuncName\":\"OpenView\",\"Url\":\"%1\",\"Width\":\"400\",\"Height\":\"300\"}\n")
                 .arg(kMusicPage));
        send(QStringLiteral("{\"FuncName\":\"GetDevicesList\"}\n"));
        // The play is request 3; the wait below needs at least one music event before a music
        // frame is sent.
        send(QStringLiteral("{\"FuncName\":\"RGBMusicPlay\",\"Event\":\"PlayMusic\",\"Url\":\"music/second.wav\"}\n"));
        QVERIFY(waitFor([this] { return musicEvents() >= 1; }));
        const int musicFrame = send(frame("[\"ESC#0000FF\"]", QStringLiteral("music")));
        QVERIFY(waitFor([&] { return m_output.contains("{\"request\":" + QByteArray::number(musicFrame) + ","); }));
        // While the music plays, the keyboard shows the music frame and not its kept one.
        QVERIFY(lab.labTool({ "frame", "keyboard" }).section('\n', 1) != keptFrame);

        // Asked again each time the last answer is in, until the track has ended.
        QString state;
        QJsonObject info;
        // First pass: the newest reply is the music frame's (request 4), which has no State, so
        // GetMusicInfo goes out as request 5. Each later pass parses the newest reply and asks
        // again until State is "ended".
        QVERIFY(waitFor([&] {
            const QByteArray answered = "{\"request\":" + QByteArray::number(requests) + ",";
            if (m_output.contains(answered)) {
                for (const QJsonObject& line : lines()) {
                    if (line.value("request").toInt() == requests)
                        info = QJsonDocument::fromJson(line.value("text").toString().toUtf8()).object();
                }
                state = info.value("State").toString();
                if (state != QLatin1String("ended"))
                    send(QStringLiteral("{\"FuncName\":\"GetMusicInfo\"}\n"));
            }
            return state == QLatin1String("ended");
        }));
        // At its end the one-second track reports Position 1000 and CurTime "00:01".
        QCOMPARE(info.value("Position").toInt(), 1000);
        QCOMPARE(info.value("CurTime").toString(), QStringLiteral("00:01"));
        // Event count at the end; no event may follow it.
        const int eventsAtTheEnd = musicEvents();

        // A music frame that comes after the end is dropped; nothing more is sent to the page.
        send(frame("[\"ESC#0000FF\"]", QStringLiteral("music")));
        // The GetMusicInfo after the late frame marks when to stop waiting: once its reply is in,
        // the frame before it has had its turn.
        const int last = send(QStringLiteral("{\"FuncName\":\"GetMusicInfo\"}\n"));
        QVERIFY(waitFor([&] { return m_output.contains("{\"request\":" + QByteArray::number(last) + ","); }));
        m_console.closeWriteChannel();
        QVERIFY(m_console.waitForFinished(30000));
        m_output += m_console.readAllStandardOutput();
        QCOMPARE(m_console.exitCode(), 0);
        QCOMPARE(musicEvents(), eventsAtTheEnd);
        // After the end the keyboard's frame must match the kept one again, although a music frame
        // came later.
        QCOMPARE(lab.labTool({ "frame", "keyboard" }).section('\n', 1), keptFrame);

        QFile log(lab.path("app.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // The first number is the delay after the end, the second the count of devices given their
        // lighting back; exactly one device is expected.
        const QRegularExpression figure(QStringLiteral("its events stopped (\\d+) ms after its end; lighting handed back to (\\d+) devices"));
        const QRegularExpressionMatch match = figure.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text.right(2000)));
        QCOMPARE(match.captured(2), QStringLiteral("1"));
        // The delay is only printed as a measurement, not asserted.
        qInfo("measure: music events stopped %s ms after the end of the track", qPrintable(match.captured(1)));
    }
};

QTEST_GUILESS_MAIN(TestMusicConsole)
#include "tst_music_console.moc"
