/*
 * Tests the helpers that prepare the web engine's command line and environment. engineSwitches
 * turns a host name, a page server port and a root flag into switches. EngineArguments joins the
 * program's argv, the flags from QTWEBENGINE_CHROMIUM_FLAGS and those switches into one
 * null-terminated array. useSoftwareCompositing and prepareEngineEnvironment choose software
 * rendering. Tests that read environment variables set or clear them first, because the process
 * environment carries over between test functions.
 */
#include "engine/webengine/engine_switches.h"

#include <QtTest>

using namespace engine::webengine;

namespace {

// Reads back argc entries, so the terminating null is not included.
QStringList toList(EngineArguments& arguments)
{
    QStringList list;
    for (int i = 0; i < arguments.argc(); ++i)
        list.append(QString::fromLocal8Bit(arguments.argv()[i]));
    return list;
}

} // namespace

class TestEngineSwitches : public QObject {
    Q_OBJECT
private slots:
    void switches_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("root");
        QTest::addColumn<QStringList>("expected");
        // The port maps the host to loopback. Running as root adds "--disable-gpu" and
        // "--no-zygote", and port 0 yields no switches at all.
        QTest::newRow("user") << 4321 << false
                              << QStringList { "--host-resolver-rules=MAP app.tessavine.local 127.0.0.1:4321" };
        QTest::newRow("root") << 80 << true
                              << QStringList { "--host-resolver-rules=MAP app.tessavine.local 127.0.0.1:80",
                                     "--disable-gpu", "--no-zygote" };
        QTest::newRow("no page server") << 0 << false << QStringList {};
    }

    void switches()
    {
        QFETCH(int, port);
        QFETCH(bool, root);
        QFETCH(QStringList, expected);
        QCOMPARE(engineSwitches("app.tessavine.local", port, root), expected);
    }

    // While the variable is set the engine ignores the switches in the
    // arguments, so its switches move into the arguments and it is cleared.
    void chromiumFlagsMoveIntoTheArguments()
    {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--foo  --bar=1");
        char program[] = "tessavine";
        char option[] = "--app-dir=/x";
        char* argv[] = { program, option, nullptr };
        // argc is 2, so the trailing null in argv is not counted. The expected order is the
        // program's arguments, the variable's flags, then the switches. The double space in the
        // variable yields no empty entry.
        EngineArguments arguments(2, argv, { "--host-resolver-rules=MAP a 127.0.0.1:1" });
        QVERIFY(qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"));
        QCOMPARE(toList(arguments),
            (QStringList {
                "tessavine", "--app-dir=/x", "--foo", "--bar=1", "--host-resolver-rules=MAP a 127.0.0.1:1" }));
        // The array stays null-terminated past its last argument, as argv conventionally is.
        QCOMPARE(arguments.argv()[arguments.argc()], nullptr);
    }

    void withoutFlagsOnlyTheSwitchesAreAdded()
    {
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        char program[] = "tessavine";
        char* argv[] = { program, nullptr };
        EngineArguments arguments(1, argv, { "--disable-gpu" });
        QCOMPARE(toList(arguments), (QStringList { "tessavine", "--disable-gpu" }));
    }

    void softwareCompositing_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("renderNode");
        QTest::addColumn<bool>("software");
        QTest::newRow("user with a GPU") << false << true << false;
        QTest::newRow("user without a GPU") << false << false << true;
        // As root, software compositing is chosen even when a render node is available.
        QTest::newRow("root: the engine runs without its GPU") << true << true << true;
        QTest::newRow("root without a GPU") << true << false << true;
    }
    void softwareCompositing()
    {
        QFETCH(bool, root);
        QFETCH(bool, renderNode);
        QTEST(useSoftwareCompositing(root, renderNode), "software");
    }

    // What the user chose stays.
    void userBackendStays()
    {
        qputenv("QT_QUICK_BACKEND", "rhi");
        qunsetenv("QT_XCB_GL_INTEGRATION");
        // A backend the user set is kept and the XCB integration is left unset. With the backend
        // unset, the same call sets "software" and "none".
        prepareEngineEnvironment(true);
        QCOMPARE(qgetenv("QT_QUICK_BACKEND"), QByteArray("rhi"));
        QVERIFY(qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"));
        qunsetenv("QT_QUICK_BACKEND");
        prepareEngineEnvironment(true);
        QCOMPARE(qgetenv("QT_QUICK_BACKEND"), QByteArray("software"));
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
    }
};

QTEST_APPLESS_MAIN(TestEngineSwitches)
#include "tst_engine_switches.moc"
