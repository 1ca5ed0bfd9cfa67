// Per-application switching end to end on a real X server (Xvfb): the windows of two programs come
// to the front in turn, and the lab mouse follows with each program's profile.
#include "devices/device_map.h"
#include "session/device_sessions.h"
#include "keeper/keeper.h"
#include "keeper/keeper_commands.h"
#include "lab_fixture.h"
#include "lab_store.h"
#include "platform/linux/x11_active_window.h"

#include <QtTest>

// Xlib's macros last, after every Qt header.
#include "x11_test_windows.h"

class TestProfileSwitchingX11 : public QObject {
    Q_OBJECT

    QByteArray property16(const LabFixture& lab)
    {
        // A fresh LabStore is built and refreshed on every call, so each poll by QTRY_COMPARE
        // reads the lab device's current bytes rather than a cached state.
        LabStore store(lab.labPath());
        store.refresh();
        return store.state().devices.value(QStringLiteral("mouse")).properties.value(16);
    }

private slots:
    void switchesWithTheWindowInFront()
    {
        // XOpenDisplay is tried only when DISPLAY is set; without a display the test is skipped
        // rather than failed.
        Display* dpy = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : XOpenDisplay(nullptr);
        if (!dpy)
            QSKIP("no X display: run under xvfb-run");
        const QString key = QStringLiteral("TSV-MOUSE-T100");
        const DeviceIdentity id { key, QStringLiteral("SN-mouse") };
        LabFixture lab;
        QTemporaryDir dir;
        DeviceSessions sessions(LabFixture::libraryPath(), dir.path());
        DeviceStore& store = sessions.store();
        Keeper::Services services;
        services.sessions = &sessions;
        Keeper keeper(services);
        KeeperCommands commands(sessions, keeper, dir.filePath(QStringLiteral("backups")));
        // The reply callback stores the reply text, which the lambda returns; it stays empty if
        // the callback has not been called by then.
        const auto call = [&](void (KeeperCommands::*command)(const QJsonObject&, ReplyFn), const QJsonObject& request) {
            QString text;
            (commands.*command)(request, [&text](bool, const QString& reply) { text = reply; });
            return text;
        };
        // Two profiles that differ in one button.
        for (const char* name : { "Desk", "Game" }) {
            // Desk stores property 16 as 01 02 and Game as 05 06, so property 16 alone shows which
            // profile the device holds.
            const QByteArray value = name == QByteArray("Desk") ? "\x01\x02" : "\x05\x06";
            QVERIFY(store.update(id, [&](WantedState& s) { s.properties.insert(16, value); }));
            // refreshPresent and reapply push the updated wanted state to the device before
            // SaveProfile records it.
            keeper.refreshPresent();
            QVERIFY(keeper.reapply(key) >= 0);
            QCOMPARE(call(&KeeperCommands::SaveProfile, { { "Version", key }, { "Name", name } }),
                QStringLiteral("SaveProfile success"));
        }
        // The rule with an empty program is the device's default, so the editor, which has no rule
        // of its own, gets Desk.
        const QJsonArray rules { QJsonObject { { "program", "game-program" }, { "Version", key }, { "profile", "Game" } },
            QJsonObject { { "program", "" }, { "Version", key }, { "profile", "Desk" } } };
        QCOMPARE(call(&KeeperCommands::SetProfileRules, { { "Rules", rules } }), QStringLiteral("SetProfileRules success"));

        TestWindowProcess editor, game;
        QVERIFY(editor.start(dir, QStringLiteral("editor-program")));
        QVERIFY(game.start(dir, QStringLiteral("game-program")));
        // The editor is put in front before the source starts, so the first switch already expects
        // Desk.
        setActiveWindow(dpy, editor.window);
        X11ActiveWindow source;
        QVERIFY(source.start());
        commands.setActiveWindow(&source);
        // Switches run on their own thread, so each check polls for up to 20000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(property16(lab), QByteArray("\x01\x02"), 20000);
        setActiveWindow(dpy, game.window);
        QTRY_COMPARE_WITH_TIMEOUT(property16(lab), QByteArray("\x05\x06"), 20000);
        setActiveWindow(dpy, editor.window);
        QTRY_COMPARE_WITH_TIMEOUT(property16(lab), QByteArray("\x01\x02"), 20000);
        // The source is stopped before the windows end and the display closes.
        source.stop();
        editor.finish();
        game.finish();
        XCloseDisplay(dpy);
    }
};

QTEST_GUILESS_MAIN(TestProfileSwitchingX11)
#include "tst_profile_switching_x11.moc"
