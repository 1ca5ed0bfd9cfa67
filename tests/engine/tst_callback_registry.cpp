/*
 * Tests CallbackRegistry, which binds page event names to page callbacks for a browser and a
 * context, and the helpers that turn host values into page arguments. Recorder hands out a
 * PageCallback that logs each name and argument array and returns whatever result holds. That lets
 * a test choose what deliver reports. The tests cover the fixed name list and which argument type
 * shapes count as a registration call. They also cover first-come registration until a context is
 * released, delivery filtered by name and browser, and conversion of Values and QVariants to JSON.
 */
#include "engine/callback_registry.h"
#include "engine/page_arguments.h"

#include <QtTest>

// Registers JsType with the meta-type system so that QVector<JsType> can serve as a test data
// column.
Q_DECLARE_METATYPE(engine::JsType)

using namespace engine;

namespace {

struct Recorder {
    QList<QPair<QString, QJsonArray>> calls;
    // Left empty, the callback returns no boolean, and deliver then reports the message as not
    // handled.
    std::optional<bool> result;
    PageCallback callback()
    {
        return [this](const QString& name, const QJsonArray& args) {
            calls.append({ name, args });
            return result;
        };
    }
};

} // namespace

class TestCallbackRegistry : public QObject {
    Q_OBJECT
private slots:
    void eventNames()
    {
        // The pages' eleven names, then the host's own "DeviceReapplied", "ProfileActivated" and "GameModeChanged".
        QCOMPARE(CallbackRegistry::eventNames().size(), 14);
        QCOMPARE(CallbackRegistry::eventNames().mid(11),
            (QStringList { QStringLiteral("DeviceReapplied"), QStringLiteral("ProfileActivated"),
                QStringLiteral("GameModeChanged") }));
        // Name matching is case-sensitive, so the lower-case spelling is rejected.
        QVERIFY(CallbackRegistry::isEventName(QStringLiteral("OnBrowserMsg")));
        QVERIFY(!CallbackRegistry::isEventName(QStringLiteral("onBrowserMsg")));
    }

    void registrationCallShape_data()
    {
        QTest::addColumn<QVector<JsType>>("types");
        QTest::addColumn<bool>("registers");
        // Only exactly two arguments, a string followed by a function, count as a registration.
        QTest::newRow("string, function") << QVector<JsType> { JsType::String, JsType::Function } << true;
        QTest::newRow("string, object") << QVector<JsType> { JsType::String, JsType::Object } << false;
        QTest::newRow("one argument") << QVector<JsType> { JsType::String } << false;
        QTest::newRow("three arguments") << QVector<JsType> { JsType::String, JsType::Function, JsType::Function }
                                         << false;
        QTest::newRow("number name") << QVector<JsType> { JsType::Number, JsType::Function } << false;
    }
    void registrationCallShape()
    {
        QFETCH(QVector<JsType>, types);
        QFETCH(bool, registers);
        QCOMPARE(isRegistrationCall(types), registers);
    }

    void firstRegistrationWinsUntilReleased()
    {
        CallbackRegistry registry;
        Recorder first;
        Recorder second;
        // The arguments are the name, browser 1 and context 10. A second callback for the same
        // name and browser is refused while the first is held.
        QVERIFY(registry.add(QStringLiteral("DevicesChanged"), 1, 10, first.callback()));
        QVERIFY(!registry.add(QStringLiteral("DevicesChanged"), 1, 10, second.callback()));
        ProcessMessage message(QStringLiteral("DevicesChanged"));
        // Setting argument 0 to 2 should reach the callback as the array [2].
        message.setArgument(0, 2);
        registry.deliver(message, 1);
        QCOMPARE(first.calls.size(), 1);
        QCOMPARE(second.calls.size(), 0);
        QCOMPARE(first.calls[0].second, QJsonArray { 2 });

        // Releasing context 10 drops its registration, leaving the registry empty. A later
        // delivery reaches no one, and the name is free for a registration under context 11.
        registry.releaseContext(10);
        QVERIFY(registry.isEmpty());
        registry.deliver(message, 1);
        QCOMPARE(first.calls.size(), 1);
        QVERIFY(registry.add(QStringLiteral("DevicesChanged"), 1, 11, second.callback()));
    }

    void deliversOnlyListedNamesToTheirBrowser()
    {
        CallbackRegistry registry;
        Recorder page;
        // "onBrowserMsg" is not on the event list, so delivering it reports false. OnBrowserMsg
        // sent to browser 2 must not reach browser 1's callback.
        registry.add(QStringLiteral("onBrowserMsg"), 1, 10, page.callback());
        registry.add(QStringLiteral("OnBrowserMsg"), 1, 10, page.callback());
        QVERIFY(!registry.deliver(ProcessMessage(QStringLiteral("onBrowserMsg")), 1));
        registry.deliver(ProcessMessage(QStringLiteral("OnBrowserMsg")), 2);
        QVERIFY(page.calls.isEmpty());
        registry.deliver(ProcessMessage(QStringLiteral("OnBrowserMsg")), 1);
        QCOMPARE(page.calls.size(), 1);
    }

    void handledIsTheCallbacksBoolean()
    {
        CallbackRegistry registry;
        Recorder page;
        registry.add(QStringLiteral("macroItem"), 1, 10, page.callback());
        const ProcessMessage message(QStringLiteral("macroItem"));
        // With result empty, deliver returns false; once the callback returns true, deliver does
        // too.
        QVERIFY(!registry.deliver(message, 1));
        page.result = true;
        QVERIFY(registry.deliver(message, 1));
    }

    void argumentConversion()
    {
        ProcessMessage message(QStringLiteral("OnDeviceData"));
        // Only index 1 is set, so index 0 converts to a JSON null, giving [null, "0,1a,ff"].
        message.setArgument(1, QStringLiteral("0,1a,ff"));
        QCOMPARE(toPageArguments(message.arguments()), (QJsonArray { QJsonValue(), QStringLiteral("0,1a,ff") }));

        // Booleans, ints, doubles and strings keep their JSON form, while the binary and
        // dictionary values come out as nulls, as expected shows.
        ValueList nested { Value(true), Value(3), Value(2.5), Value(QStringLiteral("x")),
            Value::binary(QByteArrayLiteral("\x01")), Value::dictionary({ { QStringLiteral("k"), 1 } }) };
        const ValueList values { Value(nested), Value() };
        const QJsonArray expected { QJsonArray { true, 3, 2.5, QStringLiteral("x"), QJsonValue(), QJsonValue() },
            QJsonValue() };
        QCOMPARE(toPageArguments(values), expected);
    }

    void valuesFromHostVariants()
    {
        QCOMPARE(valueFromVariant(QVariant(5)), Value(5));
        // 2^40 does not fit an int, so it is expected as a double, while 5 stays an integer Value.
        QCOMPARE(valueFromVariant(QVariant(qlonglong(1) << 40)), Value(double(qlonglong(1) << 40)));
        QCOMPARE(valueFromVariant(QVariant(QStringLiteral("t"))), Value(QStringLiteral("t")));
        // An invalid QVariant becomes a Null Value.
        QCOMPARE(valueFromVariant(QVariant()).type(), Value::Type::Null);
        QCOMPARE(valueFromVariant(QVariantList { true, 1 }), Value(ValueList { Value(true), Value(1) }));
    }
};

QTEST_GUILESS_MAIN(TestCallbackRegistry)
#include "tst_callback_registry.moc"
