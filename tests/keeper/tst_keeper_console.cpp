// Settings that survive, through the console against a copy of the bundled lab: what the
// page commands wrote comes back after a wipe and a replug, and a corrupted write is caught.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString binary(const QString& name)
{
    return qEnvironmentVariable("TESSAVINE_BIN_DIR") + QLatin1Char('/') + name;
}

QString request(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString customButton(const QString& index, const QString& task)
{
    return request({ { "FuncName", "CustomButton" }, { "Version", "TSV-MOUSE-M100" }, { "Mode", "1" },
        { "TaskIndex", index }, { "Task", task }, { "TaskType", "MOUSE" }, { "PlayCount", "1" },
        { "PlayDelay", "50" }, { "PlayType", "1" }, { "PointTo", "" } });
}

class LabCopy {
public:
    LabCopy()
    {
        QDir().mkpath(dir.filePath("lab"));
        QFile::copy(binary("lab/default-lab.json"), lab());
    }
    QString lab() const { return dir.filePath("lab/default-lab.json"); }

    // A running console; lines are read as they come.
    struct Console {
        QProcess process;
        QList<QJsonObject> lines;

        bool waitFor(const std::function<bool(const QJsonObject&)>& match, int ms = 30000)
        {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ms) {
                for (const QJsonObject& line : lines) {
                    if (match(line))
                        return true;
                }
                process.waitForReadyRead(100);
                while (process.canReadLine())
                    lines.append(QJsonDocument::fromJson(process.readLine()).object());
            }
            return false;
        }
        void send(const QStringList& requests) { process.write((requests.join('\n') + '\n').toUtf8()); }
        void finish()
        {
            process.closeWriteChannel();
            process.waitForFinished(120000);
            for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    lines.append(QJsonDocument::fromJson(line).object());
        }
        QList<QJsonObject> events(const QString& name) const
        {
            QList<QJsonObject> found;
            for (const QJsonObject& line : lines)
                if (line.value("event").toString() == name)
                    found.append(line);
            return found;
        }
        QJsonObject reply(int n) const
        {
            for (const QJsonObject& line : lines)
                if (line.value("request").toInt() == n)
                    return line;
            return {};
        }
    };

    std::unique_ptr<Console> start()
    {
        auto console = std::make_unique<Console>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", dir.path());
        console->process.setProcessEnvironment(env);
        console->process.start(binary("tessavine"), { "--headless", "--app-dir", dir.path(), "--lab", lab() });
        return console;
    }
    std::unique_ptr<Console> run(const QStringList& requests)
    {
        auto console = start();
        console->send(requests);
        console->finish();
        return console;
    }

    QString labTool(const QStringList& args)
    {
        QProcess process;
        process.start(binary("tessavine-lab"), QStringList { "--lab", lab() } + args);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // A line of "tessavine-lab show ID" by its first word(s).
    QString shown(const QString& id, const QString& prefix)
    {
        for (const QString& line : labTool({ "show", id }).split('\n'))
            if (line.startsWith(prefix + ' '))
                return line.mid(prefix.size() + 1);
        return {};
    }
    QString appLog()
    {
        QFile file(dir.filePath("app.log"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir dir;
};

} // namespace

class TestKeeperConsole : public QObject {
    Q_OBJECT
private slots:
    void settingsComeBackAfterWipeAndReplug()
    {
        LabCopy lab;
        const auto first = lab.run({ request({ { "FuncName", "GetDevicesList" } }), customButton("16", "DPI+"),
            customButton("17", "DPI-"),
            request({ { "FuncName", "WriteDeviceSn" }, { "Version", "TSV-MOUSE-M100" }, { "Sn", "SN0042" } }) });
        for (int n = 2; n <= 4; ++n)
            QCOMPARE(first->reply(n).value("reply").toString(), QStringLiteral("success"));
        const QString property16 = lab.shown("mouse", "property 16");
        QVERIFY(!property16.isEmpty());

        // Unplugged, wiped to its factory state, and plugged in again while the client runs.
        lab.labTool({ "unplug", "mouse" });
        lab.labTool({ "wipe", "mouse" });
        QVERIFY(lab.shown("mouse", "property 16").isEmpty());
        QCOMPARE(lab.shown("mouse", "serial"), QStringLiteral("M100-000001"));
        const qint64 writesBefore = lab.shown("mouse", "writes").toLongLong();

        auto console = lab.start();
        console->send({ request({ { "FuncName", "GetDevicesList" } }) });
        QVERIFY(console->waitFor([](const QJsonObject& line) { return line.value("request").toInt() == 1; }));
        lab.labTool({ "plug", "mouse" });
        QTRY_COMPARE_WITH_TIMEOUT(lab.shown("mouse", "serial"), QStringLiteral("SN0042"), 30000);
        console->finish();

        QCOMPARE(lab.shown("mouse", "property 16"), property16);
        QCOMPARE(lab.shown("mouse", "serial"), QStringLiteral("SN0042"));
        // Exactly the three differing stretches were written, each once.
        QCOMPARE(lab.shown("mouse", "writes").toLongLong() - writesBefore, 3);
        QVERIFY(lab.appLog().contains("verified"));
    }

    void aCorruptedWriteIsCaught()
    {
        LabCopy lab;
        lab.labTool({ "corrupt-next-write", "mouse" });
        const auto console = lab.run({ request({ { "FuncName", "GetDevicesList" } }), customButton("16", "DPI+") });
        QCOMPARE(console->reply(2).value("text").toString(), QStringLiteral("writeDevices success!"));
        QCOMPARE(lab.shown("mouse", "property 16"), QStringLiteral("01,00,00,00,00,00,00,00,00,00,00,01,21,00,00"));
        QVERIFY2(lab.appLog().contains("verified after one retry (verified 0, retried 1, failed 0)"),
            qPrintable(lab.appLog()));
    }
};

QTEST_GUILESS_MAIN(TestKeeperConsole)
#include "tst_keeper_console.moc"
