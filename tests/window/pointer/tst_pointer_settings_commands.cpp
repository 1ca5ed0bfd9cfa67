// The pointer-setting commands over in-memory settings: request → reply and the value stored.
#include "platform/fake/fake_pointer_settings.h"
#include "window/pointer/pointer_settings_commands.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

using Method = void (PointerSettingsCommands::*)(const QJsonObject&, ReplyFn);

// Maps a FuncName to the command method of that name; an unknown name gives a null pointer, which
// requests() rejects with QVERIFY before any call.
Method method(const QString& name)
{
    static const QHash<QString, Method> methods {
        { QStringLiteral("modifyMouseAcce"), &PointerSettingsCommands::modifyMouseAcce },
        { QStringLiteral("ModifyWindowAcceleratedSpeed"), &PointerSettingsCommands::ModifyWindowAcceleratedSpeed },
        { QStringLiteral("ModifyMouseScrollLines"), &PointerSettingsCommands::ModifyMouseScrollLines },
        { QStringLiteral("modifyMouseScrollLinesX"), &PointerSettingsCommands::modifyMouseScrollLinesX },
        { QStringLiteral("modifyMouseDoubleClick"), &PointerSettingsCommands::modifyMouseDoubleClick },
        { QStringLiteral("GetWindowsMouseConfig"), &PointerSettingsCommands::GetWindowsMouseConfig },
        { QStringLiteral("GetWindowsKeyboreadConfig"), &PointerSettingsCommands::GetWindowsKeyboreadConfig },
    };
    return methods.value(name);
}

// What the fake holds, one "name value" item per stored setting.
QString stored(const FakePointerSettings& settings)
{
    // Only the settings the fake holds are listed, in a fixed order, so an empty string means
    // nothing was stored; acceleration reads as numerator/denominator>threshold, for example
    // "acceleration 2/1>7".
    QStringList items;
    if (settings.acceleration) {
        const PointerAcceleration& a = *settings.acceleration;
        items << QStringLiteral("acceleration %1/%2>%3").arg(a.numerator).arg(a.denominator).arg(a.threshold);
    }
    if (settings.speed)
        items << QStringLiteral("speed %1").arg(*settings.speed);
    if (settings.wheelLines)
        items << QStringLiteral("wheelLines %1").arg(*settings.wheelLines);
    if (settings.wheelColumns)
        items << QStringLiteral("wheelColumns %1").arg(*settings.wheelColumns);
    if (settings.doubleClickTime)
        items << QStringLiteral("doubleClickTime %1").arg(*settings.doubleClickTime);
    return items.join(QLatin1String(", "));
}

} // namespace

class TestPointerSettingsCommands : public QObject {
    Q_OBJECT
private slots:
    void everyCommandIsRouted()
    {
        FakePointerSettings settings;
        PointerSettingsCommands commands(settings);
        CommandDispatcher dispatcher;
        // After registerWith, each of the seven request names must have a handler.
        commands.registerWith(dispatcher);
        for (const char* name :
            { "modifyMouseAcce", "ModifyWindowAcceleratedSpeed", "ModifyMouseScrollLines", "modifyMouseScrollLinesX",
                "modifyMouseDoubleClick", "GetWindowsMouseConfig", "GetWindowsKeyboreadConfig" })
            QVERIFY2(dispatcher.hasHandler(QLatin1String(name)), name);
        // The 16-letter name belongs to the pointer-track commands.
        QVERIFY(!dispatcher.hasHandler(QStringLiteral("modifyMouseAccel")));
    }

    void requests_data()
    {
        QTest::addColumn<QString>("request");
        // A non-empty value names a setting the fake is told to reject, so a request that is
        // otherwise valid still fails.
        QTest::addColumn<QString>("refused"); // a setting the desktop cannot apply
        QTest::addColumn<QString>("reply"); // "none", or "success: text" / "failure: text"
        QTest::addColumn<QString>("stored");

        const QString none = QStringLiteral("none");
        auto row = [](const char* name, const char* request, const char* refused, const char* reply,
                       const char* stored) { QTest::newRow(name) << request << refused << reply << stored; };
        // Num 0 to 3 pick rows of numerator, denominator and threshold; Num 4 and -1 fall outside
        // them and fail with nothing stored. The reply text says modifyMouseAccel, not the
        // request's own name.
        row("acceleration off", R"({"FuncName":"modifyMouseAcce","Num":0})", "", "success: modifyMouseAccel success",
            "acceleration 1/1>0");
        row("acceleration row 1", R"({"FuncName":"modifyMouseAcce","Num":1})", "", "success: modifyMouseAccel success",
            "acceleration 2/1>7");
        // Num may arrive as the string "2", and it is still read as row 2.
        row("acceleration row 2", R"({"FuncName":"modifyMouseAcce","Num":"2"})", "",
            "success: modifyMouseAccel success", "acceleration 4/1>6");
        row("acceleration row 3", R"({"FuncName":"modifyMouseAcce","Num":3})", "", "success: modifyMouseAccel success",
            "acceleration 2/1>4");
        row("acceleration past the table", R"({"FuncName":"modifyMouseAcce","Num":4})", "",
            "failure: modifyMouseAccel failed", "");
        row("acceleration negative", R"({"FuncName":"modifyMouseAcce","Num":-1})", "",
            "failure: modifyMouseAccel failed", "");
        row("acceleration nowhere to apply", R"({"FuncName":"modifyMouseAcce","Num":1})", "acceleration",
            "failure: modifyMouseAccel failed", "");
        // Without Num no reply is sent at all and nothing is stored, unlike an out-of-range Num,
        // which replies with failure.
        row("acceleration without Num", R"({"FuncName":"modifyMouseAcce"})", "", "none", "");
        // The expected speeds fit (Num - 10) / 10: 1 gives -0.9, 10 gives 0 and 20 gives 1, while
        // 0 and 21 fail.
        row("speed slowest", R"({"FuncName":"ModifyWindowAcceleratedSpeed","Num":1})", "",
            "success: ModifyWindowAcceleratedSpeed success", "speed -0.9");
        row("speed default", R"({"FuncName":"ModifyWindowAcceleratedSpeed","Num":10})", "",
            "success: ModifyWindowAcceleratedSpeed success", "speed 0");
        row("speed fastest", R"({"FuncName":"ModifyWindowAcceleratedSpeed","Num":20})", "",
            "success: ModifyWindowAcceleratedSpeed success", "speed 1");
        row("speed 0", R"({"FuncName":"ModifyWindowAcceleratedSpeed","Num":0})", "",
            "failure: ModifyWindowAcceleratedSpeed failed", "");
        row("speed 21", R"({"FuncName":"ModifyWindowAcceleratedSpeed","Num":21})", "",
            "failure: ModifyWindowAcceleratedSpeed failed", "");
        row("speed nowhere to apply", R"({"FuncName":"ModifyWindowAcceleratedSpeed","Num":5})", "speed",
            "failure: ModifyWindowAcceleratedSpeed failed", "");
        // The key here is "num" in lower case, which counts as no Num.
        row("speed without Num", R"({"FuncName":"ModifyWindowAcceleratedSpeed","num":5})", "", "none", "");
        row("three lines", R"({"FuncName":"ModifyMouseScrollLines","Num":3})", "",
            "success: ModifyMouseScrollLines success", "wheelLines 3");
        // Zero lines is refused.
        row("no lines", R"({"FuncName":"ModifyMouseScrollLines","Num":0})", "",
            "failure: ModifyMouseScrollLines failed", "");
        row("lines nowhere to apply", R"({"FuncName":"ModifyMouseScrollLines","Num":3})", "wheelLines",
            "failure: ModifyMouseScrollLines failed", "");
        row("lines without Num", R"({"FuncName":"ModifyMouseScrollLines"})", "", "none", "");
        row("characters", R"({"FuncName":"modifyMouseScrollLinesX","Num":5})", "",
            "success: modifyMouseScrollLinesX success", "wheelColumns 5");
        // Columns above 100 are refused.
        row("characters past 100", R"({"FuncName":"modifyMouseScrollLinesX","Num":101})", "",
            "failure: modifyMouseScrollLinesX failed", "");
        row("characters nowhere to apply", R"({"FuncName":"modifyMouseScrollLinesX","Num":5})", "wheelColumns",
            "failure: modifyMouseScrollLinesX failed", "");
        // Num 0 gives 970 and Num 11 gives 200; Num 12 and -1 fail.
        row("double click 0", R"({"FuncName":"modifyMouseDoubleClick","Num":0})", "",
            "success: modifyMouseDoubleClick success", "doubleClickTime 970");
        row("double click 11", R"({"FuncName":"modifyMouseDoubleClick","Num":11})", "",
            "success: modifyMouseDoubleClick success", "doubleClickTime 200");
        row("double click 12", R"({"FuncName":"modifyMouseDoubleClick","Num":12})", "",
            "failure: modifyMouseDoubleClick failed", "");
        row("double click -1", R"({"FuncName":"modifyMouseDoubleClick","Num":-1})", "",
            "failure: modifyMouseDoubleClick failed", "");
        row("double click nowhere to apply", R"({"FuncName":"modifyMouseDoubleClick","Num":4})", "doubleClickTime",
            "failure: modifyMouseDoubleClick failed", "");
        row("double click without Num", R"({"FuncName":"modifyMouseDoubleClick"})", "", "none", "");
        // With this fake, the two configuration requests give no reply and store nothing, even
        // when Num is present.
        row("mouse configuration", R"({"FuncName":"GetWindowsMouseConfig","Num":1})", "", "none", "");
        row("keyboard configuration", R"({"FuncName":"GetWindowsKeyboreadConfig"})", "", "none", "");
    }
    void requests()
    {
        QFETCH(QString, request);
        QFETCH(QString, refused);
        QFETCH(QString, reply);
        QFETCH(QString, stored);

        FakePointerSettings settings;
        // refuse makes the fake reject just that one setting.
        if (!refused.isEmpty())
            settings.refuse(refused);
        PointerSettingsCommands commands(settings);
        const QJsonObject object = QJsonDocument::fromJson(request.toUtf8()).object();
        const Method run = method(object.value(QLatin1String("FuncName")).toString());
        QVERIFY(run);

        QStringList replies;
        (commands.*run)(object, [&replies](bool success, const QString& text) {
            replies << (success ? QStringLiteral("success: ") : QStringLiteral("failure: ")) + text;
        });
        QCOMPARE(replies.isEmpty() ? QStringLiteral("none") : replies.join(QLatin1Char('|')), reply);
        // When nothing was refused, a failure must come from the range check, so the fake's calls
        // count is then expected to be zero.
        QCOMPARE(::stored(settings), stored);
        // Out of range never reaches the desktop.
        if (reply.startsWith(QLatin1String("failure")) && refused.isEmpty())
            QCOMPARE(settings.calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestPointerSettingsCommands)
#include "tst_pointer_settings_commands.moc"
