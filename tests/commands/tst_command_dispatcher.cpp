/*
 * Tests CommandDispatcher and the helpers that read request members. The dispatcher holds a fixed
 * table of command names. setHandler or route attaches a handler to a known name, and dispatch
 * runs that handler with the request object and a reply, returning false for a name outside the
 * table. commandArgument, commandNumber and commandArray read one member as text, as a base-10
 * integer or as a list. RecordingFamily shows a QObject-based family, bound through route, reading
 * its request with the same helper.
 */
#include "commands/command_dispatcher.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// A command family of the usual shape; it records what it read of each request.
class RecordingFamily : public QObject {
    Q_OBJECT
public:
    QStringList versions;
    // Stores the Version member as text, then reports success with empty text.
    void GetDevicesList(const QJsonObject& request, ReplyFn reply)
    {
        versions.append(commandArgument(request, QStringLiteral("Version")));
        reply(true, QString());
    }
};

} // namespace

class TestCommandDispatcher : public QObject {
    Q_OBJECT
private slots:
    // Every name of the table runs its own handler, however alike two names are.
    void everyNameRunsItsOwnCommand()
    {
        CommandDispatcher dispatcher;
        // The table must hold no duplicates. Each name gets its own handler that captures that
        // name, so ran matching names in order shows that no name reached another name's handler.
        const QStringList& names = CommandDispatcher::commandNames();
        QStringList unique = names;
        unique.removeDuplicates();
        QCOMPARE(unique, names);

        QStringList ran;
        for (const QString& name : names)
            QVERIFY(dispatcher.setHandler(name, [&ran, name](const QJsonObject&, const Reply&) { ran.append(name); }));
        for (const QString& name : names)
            QVERIFY(dispatcher.dispatch(name, {}, Reply()));
        QCOMPARE(ran, names);

        // Unknown names are refused by both setHandler and dispatch. A lowercase variant and a
        // name with a trailing space are refused too, so lookup neither folds case nor trims.
        QVERIFY(!dispatcher.setHandler(QStringLiteral("notACommand"), {}));
        QVERIFY(!dispatcher.dispatch(QStringLiteral("modifymouseaccel"), {}, Reply()));
        QVERIFY(!dispatcher.dispatch(QStringLiteral("GetDevicesList "), {}, Reply()));
    }

    // The one way every family reads a request member.
    void membersReadAsText_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        // commandArgument gives integral numbers as their digits and text as it stands. Fractions
        // and booleans come back as their JSON text, while null, absent, arrays and objects give a
        // null string.
        QTest::newRow("number") << QStringLiteral("{\"a\":5}") << QStringLiteral("5") << 5;
        QTest::newRow("negative number") << QStringLiteral("{\"a\":-3}") << QStringLiteral("-3") << -3;
        QTest::newRow("number as text") << QStringLiteral("{\"a\":\"12\"}") << QStringLiteral("12") << 12;
        QTest::newRow("text with spaces") << QStringLiteral("{\"a\":\" 12 \"}") << QStringLiteral(" 12 ") << 12;
        // commandNumber gives 0 whenever the value is not a base-10 integer. For example, " 12 "
        // gives 12, but 2.5, "0x10" and non-ASCII text give 0.
        QTest::newRow("fraction") << QStringLiteral("{\"a\":2.5}") << QStringLiteral("2.5") << 0;
        QTest::newRow("boolean") << QStringLiteral("{\"a\":true}") << QStringLiteral("true") << 0;
        QTest::newRow("null") << QStringLiteral("{\"a\":null}") << QString() << 0;
        QTest::newRow("absent") << QStringLiteral("{}") << QString() << 0;
        QTest::newRow("array") << QStringLiteral("{\"a\":[1]}") << QString() << 0;
        QTest::newRow("object") << QStringLiteral("{\"a\":{\"b\":1}}") << QString() << 0;
        QTest::newRow("not base 10") << QStringLiteral("{\"a\":\"0x10\"}") << QStringLiteral("0x10") << 0;
        QTest::newRow("non-ASCII") << QStringLiteral("{\"a\":\"鼠标\"}") << QStringLiteral("鼠标") << 0;
    }
    void membersReadAsText()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QFETCH(int, number);
        const QJsonObject request = QJsonDocument::fromJson(json.toUtf8()).object();
        QCOMPARE(commandArgument(request, QStringLiteral("a")), text);
        QCOMPARE(commandNumber(request, QStringLiteral("a")), number);
    }

    // A list member: an array, or the text of one.
    void arrayMembers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("size"); // -1: not a list
        QTest::newRow("array") << QStringLiteral("{\"a\":[1,{\"b\":2}]}") << 2;
        QTest::newRow("empty array") << QStringLiteral("{\"a\":[]}") << 0;
        QTest::newRow("array as text") << QStringLiteral("{\"a\":\"[1,2,3]\"}") << 3;
        // Text counts only when it parses as a JSON array: "[1,2,3]" gives three items. "1,2", an
        // object, or the text of an object gives no list.
        QTest::newRow("other text") << QStringLiteral("{\"a\":\"1,2\"}") << -1;
        QTest::newRow("object") << QStringLiteral("{\"a\":{\"b\":1}}") << -1;
        QTest::newRow("object as text") << QStringLiteral("{\"a\":\"{}\"}") << -1;
        QTest::newRow("absent") << QStringLiteral("{}") << -1;
    }
    void arrayMembers()
    {
        QFETCH(QString, json);
        QFETCH(int, size);
        const auto list = commandArray(QJsonDocument::fromJson(json.toUtf8()).object(), QStringLiteral("a"));
        QCOMPARE(list ? list->size() : -1, size);
    }

    // A routed family reads members by the same rules, and nothing runs once it is gone.
    void routedFamiliesFollowTheRulesAndMayGo()
    {
        CommandDispatcher dispatcher;
        auto family = std::make_unique<RecordingFamily>();
        // route binds the family's member function to a name in the table, and hasHandler then
        // reports that name.
        QVERIFY(dispatcher.route(QStringLiteral("GetDevicesList"), family.get(), &RecordingFamily::GetDevicesList));
        QVERIFY(dispatcher.hasHandler(QStringLiteral("GetDevicesList")));
        dispatcher.dispatch(
            QStringLiteral("GetDevicesList"), QJsonDocument::fromJson("{\"Version\":5}").object(), Reply());
        // The number 5 in the request is read as the text "5".
        QCOMPARE(family->versions, QStringList { QStringLiteral("5") });

        // Once the family is destroyed the name still dispatches and returns true, but the call
        // must not reach the destroyed object.
        family.reset();
        QVERIFY(dispatcher.dispatch(QStringLiteral("GetDevicesList"), {}, Reply()));
    }
};

QTEST_GUILESS_MAIN(TestCommandDispatcher)
#include "tst_command_dispatcher.moc"
