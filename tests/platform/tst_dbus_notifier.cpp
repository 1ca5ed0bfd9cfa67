// Desktop notifications on a private session bus with a small notification
// service of the test's own; the chain falls back when no service runs.
#include "platform/fake/fake_notifier.h"
#include "platform/linux/dbus_notifier.h"
#include "platform/notifier_chain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

// The freedesktop notification service, as far as a client uses it.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received; // "app|summary|body|timeout"

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replaces)
        Q_UNUSED(icon)
        Q_UNUSED(actions)
        Q_UNUSED(hints)
        received.append(
            app + QLatin1Char('|') + summary + QLatin1Char('|') + body + QLatin1Char('|') + QString::number(timeout));
        return uint(received.size());
    }
    QStringList GetCapabilities() { return { QStringLiteral("body") }; }
};

} // namespace

class TestDBusNotifier : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_dir.isValid());
        // A bus of our own that starts no services, so the machine's notification daemons stay out.
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address") });
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY(m_daemon.canReadLine());
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    void fallsBackWithoutService()
    {
        DBusNotifier desktop(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
        QVERIFY(!desktop.isAvailable());
        FakeNotifier balloon;
        NotifierChain chain({ &desktop, &balloon });
        QVERIFY(chain.showMessage(QStringLiteral(u"云驱动"), QStringLiteral("write done")));
        QCOMPARE(balloon.messages(), QStringList { QStringLiteral("write done") });

        balloon.setAvailable(false);
        QVERIFY(!chain.isAvailable());
        QVERIFY(!chain.showMessage(QStringLiteral("t"), QStringLiteral("lost")));
    }

    void reachesTheNotificationService()
    {
        QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
        NotificationService service;
        QVERIFY(serviceBus.registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(kService));

        DBusNotifier desktop(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
        QTRY_VERIFY(desktop.isAvailable());
        FakeNotifier balloon;
        NotifierChain chain({ &desktop, &balloon });
        QVERIFY(chain.showMessage(QStringLiteral(u"云驱动"), QStringLiteral(u"写入成功")));
        QTRY_COMPARE(service.received, QStringList { QStringLiteral(u"tessavine|云驱动|写入成功|-1") });
        QVERIFY(balloon.messages().isEmpty());
        serviceBus.unregisterService(kService);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

QTEST_GUILESS_MAIN(TestDBusNotifier)
#include "tst_dbus_notifier.moc"
