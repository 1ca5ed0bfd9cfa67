// The identity file: its settings, the network identity and the device entries.
#include "app/client_identity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each test fixes a temporary Resources/conf.xml and checks what loadClientConf reads from it.
class TestClientIdentity : public QObject {
    Q_OBJECT

    static QByteArray conf()
    {
        // The second device id holds quotes and XPath syntax so that lookups must match it as
        // literal text; the file's MacAddress "from file" should not survive loading.
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<root><client testToolRurl=\"/tool/t.html\" testToolSize=\"800,600\" "
                                 "MacAddress=\"from file\"/>"
                                 "<conf deviceId=\"1\"><productInfo device=\"mouse\"/></conf>"
                                 "<conf deviceId=\"2']|//*[@x='\"><productInfo device=\"odd\"/></conf></root>\n");
    }

private slots:
    void loads()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("Resources"));
        QFile file(dir.filePath(QStringLiteral("Resources/conf.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(conf());
        file.close();

        ClientIdentity identity;
        QVERIFY(identity.loadClientConf(dir.path()));
        QCOMPARE(identity.clientConf.value(QStringLiteral("testToolRurl")), QStringLiteral("/tool/t.html"));
        QCOMPARE(identity.clientConf.value(QStringLiteral("testToolSize")), QStringLiteral("800,600"));
        // The file's MacAddress is replaced by the machine's first address, and IpAddress is added
        // though the file lacks it, giving four entries.
        QCOMPARE(identity.clientConf.value(QStringLiteral("MacAddress")), firstMacAddress());
        QCOMPARE(identity.clientConf.value(QStringLiteral("IpAddress")), firstIpv4Address());
        QCOMPARE(identity.clientConf.size(), 4);
        // The raw file text is kept as well as the parsed attributes.
        QCOMPARE(identity.clientConfText, QString::fromUtf8(conf()));
    }

    void failuresKeepWhatWasThere_data()
    {
        // An empty value means no file is written at all.
        QTest::addColumn<QByteArray>("contents"); // empty: no file
        QTest::newRow("missing") << QByteArray();
        // This is malformed because client is never closed.
        QTest::newRow("malformed") << QByteArray("<root><client a=\"1\"></root>");
    }
    void failuresKeepWhatWasThere()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        if (!contents.isEmpty()) {
            QDir(dir.path()).mkpath(QStringLiteral("Resources"));
            QFile file(dir.filePath(QStringLiteral("Resources/conf.xml")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        ClientIdentity identity;
        identity.clientConf.insert(QStringLiteral("kept"), QStringLiteral("yes"));
        // A failed load leaves earlier entries in place and sets no text.
        QVERIFY(!identity.loadClientConf(dir.path()));
        QCOMPARE(identity.clientConf.size(), 1);
        QVERIFY(identity.clientConfText.isEmpty());
    }

    void duplicateAttributeKeepsTheLast()
    {
        // Duplicate attributes are not well-formed for strict parsers, but the default parse takes them.
        const auto attributes = clientAttributes("<root><client a=\"1\" a=\"2\"/></root>");
        QVERIFY(attributes);
        QCOMPARE(attributes->value(QStringLiteral("a")), QStringLiteral("2"));
    }

    void deviceFolder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("folder");
        QTest::newRow("listed") << "1"
                                << "mouse";
        // An id with no conf entry gives a null string.
        QTest::newRow("not listed") << "9" << QString();
        // The id matches its entry only if taken literally, giving "odd".
        QTest::newRow("quotes are a value, not XPath") << "2']|//*[@x='"
                                                       << "odd";
    }
    void deviceFolder()
    {
        QFETCH(QString, id);
        QFETCH(QString, folder);
        QCOMPARE(deviceSettingsFolder(QString::fromUtf8(conf()), id), folder);
    }
};

QTEST_GUILESS_MAIN(TestClientIdentity)
#include "tst_client_identity.moc"
