// The layout of each built-in model configuration: buttons by mode, data blocks with their factory
// values, and which configuration a device key names.
#include "profiles/drive_resources.h"
#include "profiles/model_layout.h"

#include <QtTest>

// Reads each built-in configuration from the drive resources and checks its buttons and blocks,
// and how a device key picks a configuration.
class TestModelLayout : public QObject {
    Q_OBJECT

    static ModelLayout layout(const QString& configuration)
    {
        // The resources are registered before they are read, so each test can call this helper on
        // its own.
        drive::initResources();
        // The same name selects both the configuration and the resource holding its document.
        return readModelLayout(configuration, drive::readResource(configuration));
    }
    // Searches by each block's index field, not its place in the vector. It returns nullptr when
    // no block has that index.
    static const ModelLayout::Block* block(const ModelLayout& layout, int index)
    {
        for (const ModelLayout::Block& b : layout.blocks)
            if (b.index == index)
                return &b;
        return nullptr;
    }

private slots:
    void configurationOfEachKey_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("configuration");
        QTest::newRow("lab mouse") << "TSV-MOUSE-M100" << "TM601";
        QTest::newRow("lab keyboard") << "TSV-KEYBD-K200" << "TK801";
        QTest::newRow("older lab mouse") << "TSV-MOUSE-M050" << "TM100";
        QTest::newRow("mouse with modes") << "TSV-MOUSE-M200" << "TM602";
        // A key that begins with a configuration name maps straight to that configuration.
        QTest::newRow("model name first") << "TK801-X" << "TK801";
        // An unrecognised key yields an empty string.
        QTest::newRow("unknown") << "SOMETHING" << "";
    }
    void configurationOfEachKey()
    {
        QFETCH(QString, version);
        QFETCH(QString, configuration);
        QCOMPARE(modelConfiguration(version), configuration);
    }

    void mouseWithModesOnEachKey()
    {
        const ModelLayout mouse = layout(QStringLiteral("TM601"));
        // TM601 lists 21 buttons, the first being the left button with a single left click.
        QCOMPARE(mouse.buttons.size(), 21);
        QCOMPARE(mouse.buttons.first().name, QStringLiteral("左键"));
        QCOMPARE(mouse.buttons.first().task, QStringLiteral("单击左键()"));
        // The eighth button already belongs to mode 2, with index 18.
        QCOMPARE(mouse.buttons.at(7).mode, QStringLiteral("2"));
        QCOMPARE(mouse.buttons.at(7).index, QStringLiteral("18"));
        // This QVERIFY stops the test before block 44 is dereferenced if the lookup returned
        // nullptr.
        QVERIFY(block(mouse, 44));
        QCOMPARE(block(mouse, 44)->code, QStringLiteral("800"));
        QCOMPARE(block(mouse, 57)->code, QStringLiteral("FF0000"));
        QCOMPARE(block(mouse, 91)->code, QStringLiteral("01"));
        QCOMPARE(block(mouse, 8)->code, QStringLiteral("05")); // the stage count, a row spelt with capitals
        // Identity rows and macro slots are no settings.
        QVERIFY(!block(mouse, 2) && !block(mouse, 3) && !block(mouse, 101));
    }

    void modesAsElementsListEachBlockOnce()
    {
        const ModelLayout mouse = layout(QStringLiteral("TM602"));
        QCOMPARE(mouse.buttons.size(), 35); // five modes of seven buttons
        QCOMPARE(mouse.buttons.at(7).mode, QStringLiteral("2"));
        QCOMPARE(mouse.buttons.at(7).index, QStringLiteral("18"));
        QCOMPARE(mouse.buttons.at(34).mode, QStringLiteral("5"));
        // Counts blocks with index 44 across all five modes, to show each block is listed once
        // however many modes mention it.
        int stage2 = 0;
        for (const ModelLayout::Block& b : mouse.blocks)
            stage2 += b.index == 44;
        QCOMPARE(stage2, 1);
    }

    void keyboardKeysAreCombinations()
    {
        const ModelLayout keyboard = layout(QStringLiteral("TK801"));
        // Keyboard keys are hot-key combinations; the first is Esc.
        QVERIFY(keyboard.buttons.size() > 80);
        QCOMPARE(keyboard.buttons.first().task, QStringLiteral("Esc"));
        QCOMPARE(keyboard.buttons.first().taskType, QStringLiteral("HOTKEY"));
    }

    // A document that is not well-formed XML yields an empty layout.
    void refusedDocument() { QVERIFY(readModelLayout(QStringLiteral("X"), "<not xml").isEmpty()); }
};

QTEST_GUILESS_MAIN(TestModelLayout)
#include "tst_model_layout.moc"
