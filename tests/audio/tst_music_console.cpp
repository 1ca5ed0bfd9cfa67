// Music lighting end to end through the scripting console: a tone file written by the test plays into the
// null output, the music page gets the spectrum every refresh, the tags come back, and a pause ends the events.
#include "support/console_run.h"
#include "player_rig.h"
#include "tone_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace {

const QString kMusicPage = QStringLiteral("http://app.tessavine.local/local/black/client.html");

bool writeTaggedTone(const QString& path)
{
    if (!writeTone(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 20))
        return false;
    TagLib::FileRef ref(path.toUtf8().constData());
    if (ref.isNull())
        return false;
    TagLib::PropertyMap properties;
    properties.insert("TITLE", TagLib::String("Test Tone"));
    properties.insert("ARTIST", TagLib::String("Tessavine"));
    ref.file()->setProperties(properties);
    return ref.save();
}

} // namespace

class TestMusicConsole : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_console;
    QByteArray m_output;

    QList<QJsonObject> lines() const
    {
        QList<QJsonObject> objects;
        for (const QByteArray& line : m_output.split('\n')) {
            if (!line.isEmpty())
                objects.append(QJsonDocument::fromJson(line).object());
        }
        return objects;
    }
    int musicEvents() const { return m_output.count("\"OnRGBMusicData\""); }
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
        m_console.write(QStringLiteral("{\"FuncName\":\"OpenView\",\"Url\":\"%1\",\"Width\":\"400\",\"Height\":\"300\"}\n"
                                       "{\"FuncName\":\"RGBMusicPlay\",\"Event\":\"PlayMusic\",\"Url\":\"music/tone.flac\"}\n"
                                       "{\"FuncName\":\"GetMusicInfo\"}\n")
                            .arg(kMusicPage)
                            .toUtf8());
        QVERIFY(waitFor([this] { return musicEvents() >= 15; }));
        m_console.write("{\"FuncName\":\"RGBMusicPlay\",\"Event\":\"PauseMusic\"}\n");
        QVERIFY(waitFor([this] { return m_output.contains("{\"request\":4,"); }));
        // Several refresh periods with the player paused.
        QTest::qWait(400);
        m_console.closeWriteChannel();
        QVERIFY(m_console.waitForFinished(30000));
        m_output += m_console.readAllStandardOutput();
        QCOMPARE(m_console.exitCode(), 0);

        int events = 0;
        int lastRotate = 0;
        bool paused = false;
        for (const QJsonObject& line : lines()) {
            if (line.value("request").toInt() == 3) {
                QCOMPARE(line.value("reply").toString(), QStringLiteral("success"));
                const QJsonObject info = QJsonDocument::fromJson(line.value("text").toString().toUtf8()).object();
                QCOMPARE(info.value("Title").toString(), QStringLiteral("Test Tone"));
                QCOMPARE(info.value("Artist").toString(), QStringLiteral("Tessavine"));
                QCOMPARE(info.value("Album").toString(), QString());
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
            text = text.mid(16, text.size() - 17);
            const QJsonObject levels = QJsonDocument::fromJson(text.toUtf8()).object();
            const QJsonArray left = levels.value("LeftChannel").toArray();
            const QJsonArray right = levels.value("RightChannel").toArray();
            QCOMPARE(left.size(), 257);
            QCOMPARE(right.size(), 257);
            // Every tick while playing sends one event.
            const int rotate = levels.value("Rotate").toString().toInt();
            QVERIFY(lastRotate == 0 || rotate == lastRotate + 1);
            lastRotate = rotate;
            if (levels.value("Position").toInt() > 100) {
                QCOMPARE(peakBin(left), 5);
                QCOMPARE(peakBin(right), 12);
            }
        }
        QVERIFY(paused);
        QVERIFY(events >= 15);
    }
};

QTEST_GUILESS_MAIN(TestMusicConsole)
#include "tst_music_console.moc"
