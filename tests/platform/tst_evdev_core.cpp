// The evdev and uinput backends' cores on pipes of struct input_event records: reports to
// events, events to strokes, strokes back to events, and the releases.
#include "platform/vmulti_reports.h"
#include "platform/linux/evdev_filter_core.h"
#include "platform/linux/evdev_input_filter.h"
#include "platform/linux/evdev_report_player.h"
#include "platform/linux/uinput_virtual_input.h"

#include <QtTest>

#include <fcntl.h>
#include <future>
#include <linux/input.h>
#include <thread>
#include <unistd.h>

namespace {

// A pipe whose read end never blocks; both ends closed with it.
struct Pipe {
    Pipe()
    {
        int fds[2] = { -1, -1 };
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            in = fds[0];
            out = fds[1];
            ::fcntl(in, F_SETFL, O_NONBLOCK);
        }
    }
    ~Pipe()
    {
        closeWriter();
        if (in >= 0)
            ::close(in);
    }
    void closeWriter()
    {
        if (out >= 0)
            ::close(out);
        out = -1;
    }
    int in = -1;
    int out = -1;
};

QString text(const input_event& e)
{
    switch (e.type) {
    case EV_SYN:
        return QStringLiteral("syn");
    case EV_KEY:
        return QStringLiteral("key %1 %2").arg(e.code).arg(e.value);
    case EV_REL:
        return QStringLiteral("rel %1 %2").arg(e.code).arg(e.value);
    default:
        return QStringLiteral("type %1 %2 %3").arg(e.type).arg(e.code).arg(e.value);
    }
}

// Everything written to the pipe so far, one text per event, joined by ", ".
QString drain(const Pipe& pipe)
{
    QStringList events;
    input_event e;
    while (::read(pipe.in, &e, sizeof e) == ssize_t(sizeof e))
        events << text(e);
    return events.join(QLatin1String(", "));
}

// Events from their texts ("key 30 1", "rel 0 5", "syn"), written to fd.
void writeEvents(int fd, const QString& events)
{
    for (const QString& item : events.split(QLatin1String(", "), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(' '));
        input_event e {};
        if (parts.at(0) == QLatin1String("key"))
            e.type = EV_KEY;
        else if (parts.at(0) == QLatin1String("rel"))
            e.type = EV_REL;
        else if (parts.at(0) == QLatin1String("msc"))
            e.type = EV_MSC;
        if (e.type != EV_SYN) {
            e.code = quint16(parts.at(1).toInt());
            e.value = parts.at(2).toInt();
        }
        QVERIFY(::write(fd, &e, sizeof e) == ssize_t(sizeof e));
    }
}

QString text(const InputStroke& s)
{
    if (s.isKeyboard())
        return QStringLiteral("kb%1 %2/%3%4")
            .arg(s.device)
            .arg(s.code, 0, 16)
            .arg(s.state)
            .arg(s.information ? "r" : "");
    return QStringLiteral("mouse%1 %2 %3,%4 %5").arg(s.device).arg(s.state, 0, 16).arg(s.x).arg(s.y).arg(s.rolling);
}

// The virtual device's two writers on pipes, and the player over them.
struct PlayerFixture {
    Pipe keyboardPipe;
    Pipe mousePipe;
    EvdevEventWriter keyboard { keyboardPipe.out };
    EvdevEventWriter mouse { mousePipe.out };
    EvdevReportPlayer player { keyboard, mouse };
};

QByteArray keyboardReport(quint8 modifiers, QVector<quint8> keys)
{
    return vmulti::keyboardReport(modifiers, keys);
}

} // namespace

class TestEvdevCore : public QObject {
    Q_OBJECT
private slots:
    void reports_data()
    {
        QTest::addColumn<QByteArrayList>("reports");
        QTest::addColumn<QString>("keyboard");
        QTest::addColumn<QString>("mouse");
        QTest::newRow("ctrl+c, then all up") << QByteArrayList { keyboardReport(0x01, { 0x06 }), keyboardReport(0, {}) }
                                             << "key 29 1, key 46 1, syn, key 29 0, key 46 0, syn"
                                             << "";
        QTest::newRow("a held while b comes") << QByteArrayList { keyboardReport(0, { 0x04 }),
            keyboardReport(0, { 0x04, 0x05 }), keyboardReport(0, { 0x05 }) }
                                              << "key 30 1, syn, key 48 1, syn, key 30 0, syn"
                                              << "";
        QTest::newRow("E0 keys by their own codes")
            << QByteArrayList { keyboardReport(0x10, { 0x52 }) } << "key 97 1, key 103 1, syn"
            << "";
        QTest::newRow("click, move, wheel down")
            << QByteArrayList { vmulti::mouseReport(0x01, 0, 0, 0), vmulti::mouseReport(0, 5, -3, -1) } << ""
            << "key 272 1, syn, key 272 0, rel 0 5, rel 1 -3, rel 8 -1, rel 11 -120, syn";
        QTest::newRow("side buttons") << QByteArrayList { vmulti::mouseReport(0x18, 0, 0, 0) } << ""
                                      << "key 275 1, key 276 1, syn";
        QTest::newRow("not a report") << QByteArrayList { QByteArray(65, '\0') } << ""
                                      << "";
    }
    void reports()
    {
        QFETCH(QByteArrayList, reports);
        PlayerFixture f;
        for (const QByteArray& report : reports)
            QCOMPARE(f.player.play(report), report.at(0) == char(0x40));
        QTEST(drain(f.keyboardPipe), "keyboard");
        QTEST(drain(f.mousePipe), "mouse");
    }

    void releasesWhatReportsHold()
    {
        PlayerFixture f;
        QVERIFY(f.player.play(keyboardReport(0x02, { 0x04 })));
        QVERIFY(f.player.play(vmulti::mouseReport(0x02, 0, 0, 0)));
        drain(f.keyboardPipe);
        drain(f.mousePipe);
        // What a signal handler does: no report state, only the writers' own record.
        QVERIFY(f.keyboard.releaseAll());
        QVERIFY(f.mouse.releaseAll());
        QCOMPARE(drain(f.keyboardPipe), QStringLiteral("key 30 0, key 42 0, syn"));
        QCOMPARE(drain(f.mousePipe), QStringLiteral("key 273 0, syn"));
        QVERIFY(!f.keyboard.holdsAnything());
        QVERIFY(f.keyboard.releaseAll());
        QCOMPARE(drain(f.keyboardPipe), QString());
    }

    void typesOnTheUsLayout()
    {
        PlayerFixture f;
        QVERIFY(f.player.typeText(QStringLiteral("a!")));
        QCOMPARE(drain(f.keyboardPipe),
            QStringLiteral("key 30 1, syn, key 30 0, syn, key 42 1, syn, key 2 1, syn, key 2 0, syn, key 42 0, syn"));
        QVERIFY2(!f.player.typeText(QStringLiteral(u"é1")), "é has no key on the US layout");
        QCOMPARE(drain(f.keyboardPipe), QStringLiteral("key 2 1, syn, key 2 0, syn"));
    }

    void strokes_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("strokes");
        QTest::addColumn<QString>("passedOn"); // events the strokes cannot carry, passed on unchanged
        QTest::addColumn<QString>("writtenBack"); // the strokes sent back
        QTest::newRow("A down and up") << false << "msc 4 30, key 30 1, syn, key 30 0, syn"
                                       << "kb1 1e/0, kb1 1e/1"
                                       << ""
                                       << "key 30 1, syn, key 30 0, syn";
        QTest::newRow("held A repeats") << false << "key 30 2, syn"
                                        << "kb1 1e/0r"
                                        << ""
                                        << "key 30 2, syn";
        QTest::newRow("right Ctrl is E0 1D") << false << "key 97 1, syn, key 97 0, syn"
                                             << "kb1 1d/2, kb1 1d/3"
                                             << ""
                                             << "key 97 1, syn, key 97 0, syn";
        QTest::newRow("arrow up is E0 48") << false << "key 103 1, syn"
                                           << "kb1 48/2"
                                           << ""
                                           << "key 103 1, syn";
        QTest::newRow("F1") << false << "key 59 1, syn"
                            << "kb1 3b/0"
                            << ""
                            << "key 59 1, syn";
        QTest::newRow("a key without a make code") << false << "key 113 1, syn"
                                                   << "kb1 171/0"
                                                   << ""
                                                   << "key 113 1, syn";
        QTest::newRow("a keyboard's button passes") << false << "key 272 1, syn"
                                                    << ""
                                                    << "key 272 1, syn"
                                                    << "";
        QTest::newRow("left click") << true << "key 272 1, syn, key 272 0, syn"
                                    << "mouse11 1 0,0 0, mouse11 2 0,0 0"
                                    << ""
                                    << "key 272 1, syn, key 272 0, syn";
        QTest::newRow("move with the right button") << true << "rel 0 4, rel 1 -2, key 273 1, syn"
                                                    << "mouse11 4 4,-2 0"
                                                    << ""
                                                    << "key 273 1, rel 0 4, rel 1 -2, syn";
        QTest::newRow("side buttons") << true << "key 275 1, key 276 0, syn"
                                      << "mouse11 240 0,0 0"
                                      << ""
                                      << "key 275 1, key 276 0, syn";
        QTest::newRow("wheel notch") << true << "rel 8 1, syn"
                                     << "mouse11 400 0,0 120"
                                     << ""
                                     << "rel 11 120, rel 8 1, syn";
        QTest::newRow("fine wheel") << true << "rel 8 -1, rel 11 -60, syn, rel 11 -60, syn"
                                    << "mouse11 400 0,0 -60, mouse11 400 0,0 -60"
                                    << ""
                                    << "rel 11 -60, syn, rel 11 -60, rel 8 -1, syn";
        QTest::newRow("both wheels") << true << "rel 8 1, rel 6 -1, syn"
                                     << "mouse11 400 0,0 120, mouse11 800 0,0 -120"
                                     << ""
                                     << "rel 11 120, rel 8 1, syn, rel 12 -120, rel 6 -1, syn";
        QTest::newRow("a mouse's key passes") << true << "key 30 1, syn"
                                              << ""
                                              << "key 30 1, syn"
                                              << "";
        QTest::newRow("other axes pass") << true << "rel 7 3, rel 0 1, syn"
                                         << "mouse11 0 1,0 0"
                                         << "rel 7 3, syn"
                                         << "rel 0 1, syn";
    }
    void strokes()
    {
        QFETCH(bool, mouse);
        QFETCH(QString, events);
        Pipe source;
        Pipe passThrough;
        EvdevFilterCore core;
        core.addSource(mouse ? 11 : 1,
            mouse ? EvdevStrokeTranslator::Kind::Mouse : EvdevStrokeTranslator::Kind::Keyboard,
            QStringLiteral("usb keyboard"), source.in, passThrough.out);
        writeEvents(source.out, events);
        // A last stroke (Escape, the middle button) marks the end: the device stays, so that the
        // strokes can be sent back through it (a device whose stream ends is dropped).
        const QString end = mouse ? QStringLiteral("mouse11 10 0,0 0") : QStringLiteral("kb1 1/0");
        writeEvents(source.out, mouse ? QStringLiteral("key 274 1, syn") : QStringLiteral("key 1 1, syn"));

        QList<InputStroke> strokes;
        InputStroke stroke;
        while (core.receive(&stroke) && text(stroke) != end)
            strokes << stroke;
        QStringList texts;
        for (const InputStroke& s : qAsConst(strokes)) {
            texts << text(s);
            QCOMPARE(s.hardwareId, QStringLiteral("usb keyboard"));
        }
        QTEST(texts.join(QLatin1String(", ")), "strokes");
        QTEST(drain(passThrough), "passedOn");

        for (const InputStroke& s : qAsConst(strokes))
            QVERIFY(core.send(s));
        QTEST(drain(passThrough), "writtenBack");
    }

    void sendRefusesWhatNamesNothing()
    {
        Pipe source;
        Pipe passThrough;
        EvdevFilterCore core;
        core.addSource(1, EvdevStrokeTranslator::Kind::Keyboard, QString(), source.in, passThrough.out);
        InputStroke unknownDevice;
        unknownDevice.device = 2;
        unknownDevice.code = 30;
        QVERIFY(!core.send(unknownDevice));
        InputStroke noKey;
        noKey.device = 1;
        noKey.code = 0x7F;
        noKey.state = InputStroke::KeyE0;
        QVERIFY(!core.send(noKey));
        QCOMPARE(drain(passThrough), QString());
    }

    void releaseAndWake()
    {
        Pipe source;
        Pipe passThrough;
        EvdevFilterCore core;
        core.addSource(1, EvdevStrokeTranslator::Kind::Keyboard, QString(), source.in, passThrough.out);
        InputStroke shift;
        shift.device = 1;
        shift.code = 0x2A;
        QVERIFY(core.send(shift));
        drain(passThrough);
        QVERIFY(core.releaseNow());
        QCOMPARE(drain(passThrough), QStringLiteral("key 42 0, syn"));

        // A receive blocked on a quiet device returns once another thread wakes it.
        bool received = true;
        std::thread reader([&] {
            InputStroke stroke;
            received = core.receive(&stroke);
        });
        core.wake();
        reader.join();
        QVERIFY(!received);
    }

    // A device plugged in while receive() blocks on the others: its strokes come through.
    void addsWhileReceiving()
    {
        Pipe quiet;
        Pipe passThrough;
        EvdevFilterCore core;
        QVERIFY(core.addSource(1, EvdevStrokeTranslator::Kind::Keyboard, QString(), quiet.in, passThrough.out));
        auto received = std::async(std::launch::async, [&] {
            InputStroke stroke;
            return core.receive(&stroke) ? text(stroke) : QStringLiteral("nothing");
        });
        Pipe plugged;
        Pipe pluggedPassThrough;
        QVERIFY(
            core.addSource(2, EvdevStrokeTranslator::Kind::Keyboard, QString(), plugged.in, pluggedPassThrough.out));
        writeEvents(plugged.out, QStringLiteral("key 30 1, syn"));
        const bool done = received.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!done)
            core.wake(); // the test fails below instead of hanging
        QVERIFY2(done, "the added source's stroke did not end the blocked receive()");
        QCOMPARE(received.get(), QStringLiteral("kb2 1e/0"));
        QCOMPARE(core.sourceCount(), 2);
    }

    // A device that went away (end of its stream) is dropped: what its pass-through held goes
    // up, and its number is free for the next device.
    void dropsAnEndedSource()
    {
        Pipe gone;
        Pipe gonePassThrough;
        Pipe other;
        Pipe otherPassThrough;
        EvdevFilterCore core;
        QList<int> dropped;
        core.setDropHandler([&](int device) { dropped << device; });
        QVERIFY(core.addSource(1, EvdevStrokeTranslator::Kind::Keyboard, QString(), gone.in, gonePassThrough.out));
        QVERIFY(core.addSource(2, EvdevStrokeTranslator::Kind::Keyboard, QString(), other.in, otherPassThrough.out));
        QVERIFY(!core.addSource(2, EvdevStrokeTranslator::Kind::Keyboard, QString(), other.in, otherPassThrough.out));
        QVERIFY(!core.addSource(21, EvdevStrokeTranslator::Kind::Mouse, QString(), other.in, otherPassThrough.out));
        QCOMPARE(core.freeNumber(EvdevStrokeTranslator::Kind::Keyboard), 3);
        InputStroke shift;
        shift.device = 1;
        shift.code = 0x2A;
        QVERIFY(core.send(shift));
        QCOMPARE(drain(gonePassThrough), QStringLiteral("key 42 1, syn"));

        gone.closeWriter();
        writeEvents(other.out, QStringLiteral("key 30 1, syn"));
        InputStroke stroke;
        QVERIFY(core.receive(&stroke));
        QCOMPARE(text(stroke), QStringLiteral("kb2 1e/0"));
        QCOMPARE(dropped, QList<int> { 1 });
        QCOMPARE(drain(gonePassThrough), QStringLiteral("key 42 0, syn"));
        QCOMPARE(core.sourceCount(), 1);
        QVERIFY2(!core.send(shift), "a dropped device takes no strokes");
        QVERIFY(core.releaseNow());
        QCOMPARE(drain(gonePassThrough), QString());

        QCOMPARE(core.freeNumber(EvdevStrokeTranslator::Kind::Keyboard), 1);
        Pipe next;
        Pipe nextPassThrough;
        QVERIFY(core.addSource(
            1, EvdevStrokeTranslator::Kind::Keyboard, QStringLiteral("next"), next.in, nextPassThrough.out));
        writeEvents(next.out, QStringLiteral("key 48 1, syn"));
        QVERIFY(core.receive(&stroke));
        QCOMPARE(text(stroke), QStringLiteral("kb1 30/0"));
        QCOMPARE(stroke.hardwareId, QStringLiteral("next"));
    }

    void numbersByKind_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<int>("first");
        QTest::newRow("keyboards") << false << 1;
        QTest::newRow("mice") << true << 11;
    }
    void numbersByKind()
    {
        QFETCH(bool, mouse);
        QFETCH(int, first);
        const auto kind = mouse ? EvdevStrokeTranslator::Kind::Mouse : EvdevStrokeTranslator::Kind::Keyboard;
        Pipe pipe;
        EvdevFilterCore core;
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(core.freeNumber(kind), first + i);
            QVERIFY(core.addSource(core.freeNumber(kind), kind, QString(), pipe.in, pipe.out));
        }
        QCOMPARE(core.freeNumber(kind), 0);
    }

    // The devices themselves, where the kernel offers them; only made and let go (a test must
    // not type into the desktop or take its keyboard).
    void uinputDevices()
    {
        if (!UinputVirtualInput::available())
            QSKIP("no writable /dev/uinput here (the kernel has uinput off, or no permission)");
        UinputVirtualInput device;
        QVERIFY(device.open());
        device.close();
        QVERIFY(!device.sendReport(keyboardReport(0, { 0x04 })));
    }
};

QTEST_GUILESS_MAIN(TestEvdevCore)
#include "tst_evdev_core.moc"
