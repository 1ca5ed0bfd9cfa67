// The desktop's pointer-setting backends, read back: the X server's (a private Xvfb), GNOME's
// GSettings (the key-file store in a temporary folder) and KDE's kdeglobals.
#include "../window/shell/desktop_session.h"
#include "platform/linux/gsettings_pointer_settings.h"
#include "platform/linux/kde_pointer_settings.h"
#include "platform/linux/x11_pointer_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr close the reader's connection with XCloseDisplay.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// The Xvfb pointer's id, as a second client sees it.
int slavePointer(Display* display)
{
    // Takes the first XI2 slave pointer whose name lacks "XTEST", which skips the server's XTEST
    // virtual pointer. It returns -1 when there is none, and the loop stops as soon as an id is
    // found.
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    int id = -1;
    for (int i = 0; i < count && id < 0; ++i) {
        if (devices[i].use == XISlavePointer && !std::strstr(devices[i].name, "XTEST"))
            id = devices[i].deviceid;
    }
    XIFreeDeviceInfo(devices);
    return id;
}

// Replaces the property with a single 32-bit FLOAT item copied byte for byte from the float. XSync
// makes sure the property exists on the server before the settings object, on its own connection,
// looks for it.
void setSpeedProperty(Display* display, int device, float value)
{
    unsigned char data[sizeof value];
    std::memcpy(data, &value, sizeof value);
    XIChangeProperty(display, device, XInternAtom(display, "libinput Accel Speed", False),
        XInternAtom(display, "FLOAT", False), 32, XIPropModeReplace, data, 1);
    XSync(display, False);
}

float speedProperty(Display* display, int device)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // -2 is returned when the property is missing or does not hold exactly one item. It lies
    // outside the -1 to 1 range, so it cannot be mistaken for a stored speed.
    float value = -2;
    if (XIGetProperty(display, device, XInternAtom(display, "libinput Accel Speed", False), 0, 1, False,
            AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data) {
        if (count == 1)
            std::memcpy(&value, data, sizeof value);
        XFree(data);
    }
    return value;
}

// An unreadable file gives an empty array, so the following contains checks fail and print it.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPointerSettingsBackends : public QObject {
    Q_OBJECT
private slots:
    // The temporary folder must exist before anything else, since main points the configuration
    // home at it. When the server cannot start, m_noServer keeps a reason (a generic one if the
    // session gave none), and the X tests skip with it.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        if (m_session.startServer(&m_noServer)) {
            // XOpenDisplay(nullptr) connects to whatever DISPLAY names, which the failure message
            // reports.
            m_reader.reset(XOpenDisplay(nullptr));
            QVERIFY2(m_reader, qPrintable(QStringLiteral("cannot connect to ") + qEnvironmentVariable("DISPLAY")));
        } else if (m_noServer.isEmpty()) {
            m_noServer = QStringLiteral("Xvfb did not start");
        }
    }

    void x11Acceleration_data()
    {
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<int>("threshold");
        QTest::newRow("off") << 1 << 1 << 0;
        QTest::newRow("double past 7") << 2 << 1 << 7;
        QTest::newRow("four times past 6") << 4 << 1 << 6;
    }
    void x11Acceleration()
    {
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QFETCH(int, threshold);
        if (!m_reader)
            QSKIP(qPrintable(m_noServer));
        Display* reader = m_reader.get();
        X11PointerSettings settings;
        QVERIFY(settings.setAcceleration(PointerAcceleration { numerator, denominator, threshold }));
        int readNumerator = 0;
        int readDenominator = 0;
        int readThreshold = 0;
        XGetPointerControl(reader, &readNumerator, &readDenominator, &readThreshold);
        // The server keeps the ratio, reduced.
        QCOMPARE(readNumerator * denominator, numerator * readDenominator);
        QCOMPARE(readThreshold, threshold);
        // A zero numerator is refused.
        QVERIFY(!settings.setAcceleration(PointerAcceleration { 0, 1, 0 }));
    }

    void x11Speed()
    {
        if (!m_reader)
            QSKIP(qPrintable(m_noServer));
        Display* reader = m_reader.get();
        const int pointer = slavePointer(reader);
        QVERIFY(pointer > 0);
        X11PointerSettings settings;
        // Xvfb's pointer lacks the speed property, so setSpeed fails until setSpeedProperty
        // creates it on that device.
        QVERIFY2(!settings.setSpeed(0.5), "Xvfb's pointer has no speed property of its own");
        // A pointer with the property, as a libinput-driven mouse has it.
        setSpeedProperty(reader, pointer, 0.0f);
        QVERIFY(settings.setSpeed(0.5));
        QCOMPARE(speedProperty(reader, pointer), 0.5f);
        // -1.0 is accepted as the low end of the range. 1.5 is refused and leaves the previous
        // -1.0 in place.
        QVERIFY(settings.setSpeed(-1.0));
        QCOMPARE(speedProperty(reader, pointer), -1.0f);
        QVERIFY(!settings.setSpeed(1.5));
        QCOMPARE(speedProperty(reader, pointer), -1.0f);
        // The X server keeps neither wheel steps nor double-click times.
        QVERIFY(!settings.setWheelLines(3));
        QVERIFY(!settings.setDoubleClickTime(500));
    }

    void gsettings()
    {
        GsettingsPointerSettings settings;
        if (!settings.available())
            QSKIP("the GNOME desktop schemas are not installed (gsettings-desktop-schemas)");
        // The writes land in the key file under m_config, because of the environment main sets
        // before the tests run.
        QVERIFY(settings.setDoubleClickTime(550));
        QVERIFY(settings.setSpeed(-0.5));
        QVERIFY(settings.setAcceleration(PointerAcceleration { 1, 1, 0 }));
        QVERIFY(!settings.setWheelLines(3));
        QVERIFY2(!settings.setSpeed(2.0), "beyond the key's range");
        const QByteArray store = readFile(m_config.filePath(QStringLiteral("glib-2.0/settings/keyfile")));
        QVERIFY2(store.contains("[org/gnome/desktop/peripherals/mouse]"), store.constData());
        QVERIFY2(store.contains("double-click=550"), store.constData());
        QVERIFY2(store.contains("speed=-0.5"), store.constData());
        // Acceleration of 1/1 with threshold 0, that is none, is stored as the flat profile.
        QVERIFY2(store.contains("accel-profile='flat'"), store.constData());
    }

    void kdeEntry_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected"); // "refused" when the entry may not change
        QTest::newRow("empty file") << QByteArray() << QByteArray("[KDE]\nWheelScrollLines=5\n");
        // A file without the group gets it appended after a blank line, with earlier groups kept
        // as they were.
        QTest::newRow("other group only")
            << QByteArray("[General]\nfont=x\n") << QByteArray("[General]\nfont=x\n\n[KDE]\nWheelScrollLines=5\n");
        QTest::newRow("replaced in place")
            << QByteArray("[KDE]\nSingleClick=false\nWheelScrollLines=3\nwidgetStyle=Breeze\n\n[General]\nx=1\n")
            << QByteArray("[KDE]\nSingleClick=false\nWheelScrollLines=5\nwidgetStyle=Breeze\n\n[General]\nx=1\n");
        // An entry of the same name in another group is left alone. The new entry goes at the end
        // of its own group, before the blank line.
        QTest::newRow("added to its group")
            << QByteArray("[KDE]\nSingleClick=false\n\n[KDE Action Restrictions]\nWheelScrollLines=9\n")
            << QByteArray("[KDE]\nSingleClick=false\nWheelScrollLines=5\n\n[KDE Action Restrictions]\n"
                          "WheelScrollLines=9\n");
        // A [$i] marker on the group or on the entry makes withEntry return nothing.
        QTest::newRow("immutable group") << QByteArray("[KDE][$i]\nWheelScrollLines=3\n") << QByteArray("refused");
        QTest::newRow("immutable entry") << QByteArray("[KDE]\nWheelScrollLines[$i]=3\n") << QByteArray("refused");
    }
    void kdeEntry()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        const std::optional<QByteArray> result = KdePointerSettings::withEntry(text, "KDE", "WheelScrollLines", "5");
        // value_or turns the empty optional into "refused" so the rows can compare one value.
        QCOMPARE(result.value_or("refused"), expected);
    }

    void kdeWritesKdeglobals()
    {
        QTemporaryDir folder;
        // The config subfolder does not exist yet, so the backend has to create it along with
        // kdeglobals.
        KdePointerSettings settings(folder.path() + QStringLiteral("/config"));
        QVERIFY(settings.setWheelLines(4));
        QVERIFY(settings.setDoubleClickTime(410));
        QVERIFY(settings.setWheelLines(6));
        // The second setWheelLines replaces the value in place, so it stays ahead of
        // DoubleClickInterval.
        QCOMPARE(readFile(folder.filePath(QStringLiteral("config/kdeglobals"))),
            QByteArray("[KDE]\nWheelScrollLines=6\nDoubleClickInterval=410\n"));
        QVERIFY(!settings.setSpeed(0.5));
        QVERIFY(!settings.setWheelColumns(3));
    }

public:
    // Public so main can point XDG_CONFIG_HOME at this folder before qExec runs any slot.
    QString configFolder() const { return m_config.path(); }

private:
    QTemporaryDir m_config;
    // A private X server started with -noreset, so settings outlive each connection.
    DesktopSession m_session;
    QString m_noServer;
    // Declared last, so it is destroyed first and closes its connection before m_session goes
    // away.
    DisplayPtr m_reader;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestPointerSettingsBackends test;
    // GSettings writes to a key file under this test's own configuration folder.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(test.configFolder()));
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pointer_settings_backends.moc"
