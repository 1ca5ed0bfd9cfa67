// Game mode on the kernel's devices (--input evdev) through the console. Where the kernel has no
// uinput, the client still answers: the virtual device is "failed" and a map is refused.
#include "platform/linux/uinput_virtual_input.h"
#include "support/console_run.h"

#include <QTemporaryDir>
#include <QtTest>

class TestEvdevGameMode : public QObject {
    Q_OBJECT
private slots:
    void withoutUinputTheDeviceIsFailed()
    {
        if (UinputVirtualInput::available())
            QSKIP("this machine has a writable /dev/uinput: the console would take its keyboard and mouse");
        QTemporaryDir dir;
        support::ConsoleOptions options;
        options.appDir = dir.path();
        options.extraArguments = QStringList { "--input", "evdev" };
        const support::ConsoleRun run = support::runConsole(options,
            { "{\"FuncName\":\"GetVirtualDeviceStatus\"}",
                "{\"FuncName\":\"RefreshVirtualDrive\",\"VirtualStr\":\"<map><key scancode=\\\"30\\\" flag=\\\"0\\\" "
                "type=\\\"Keyboard\\\" playtype=\\\"1\\\" playcount=\\\"1\\\" playdelay=\\\"0\\\"><v "
                "value=\\\"ctrl+c\\\"/></key></map>\"}" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.text(1), QStringLiteral("failed"));
        QCOMPARE(run.text(2), QStringLiteral("RefreshVirtualDrive failed!"));
    }
};

QTEST_GUILESS_MAIN(TestEvdevGameMode)
#include "tst_evdev_game_mode.moc"
