// What a page gets back for its XPath selections.
#include "window/files/xpath_print.h"

#include <QtTest>

class TestXpathPrint : public QObject {
    Q_OBJECT

    static QByteArray profile()
    {
        // Two Key elements with Id 1 and 2, plus an empty element. The limits test depends on the
        // exact byte count of this text.
        return QByteArrayLiteral("<?xml version=\"1.0\"?><Root Version=\"2\"><Key Id=\"1\"><Name>A</Name></Key>"
                                 "<Key Id=\"2\"><Name>B</Name></Key><Empty/></Root>");
    }

private slots:
    void select_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("printed");

        // Element selections print as XML indented with tabs, with a newline after each selected
        // node.
        QTest::newRow("element") << profile() << "/Root/Key[@Id='2']" << true
                                 << "<Key Id=\"2\">\n\t<Name>B</Name>\n</Key>\n";
        QTest::newRow("two elements in order") << profile() << "//Name" << true << "<Name>A</Name>\n<Name>B</Name>\n";
        QTest::newRow("empty element") << profile() << "//Empty" << true << "<Empty />\n";
        // A text node prints as its bare text, with no trailing newline.
        QTest::newRow("text node") << profile() << "//Key[1]/Name/text()" << true << "A";
        QTest::newRow("attribute prints nothing") << profile() << "//Key/@Id" << true << "";
        // A valid expression that matches nothing, or matches only attributes, still succeeds with
        // empty text. Only a bad expression or a bad document fails.
        QTest::newRow("empty selection") << profile() << "//Missing" << true << "";
        QTest::newRow("invalid expression") << profile() << "//Key[" << false << "";
        QTest::newRow("empty expression") << profile() << "" << false << "";
        // An expression that yields a number rather than a node set is refused.
        QTest::newRow("not a node set") << profile() << "count(//Key)" << false << "";
        QTest::newRow("unknown function") << profile() << "//Key[nothing()]" << false << "";
        QTest::newRow("not XML") << QByteArray("<Root><Key></Root>") << "/Root" << false << "";
        QTest::newRow("empty file") << QByteArray() << "/Root" << false << "";
        QTest::newRow("UTF-8 text") << QByteArray("<R><N>键盘</N></R>") << "/R/N" << true << "<N>键盘</N>\n";
    }
    void select()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expression);
        QFETCH(bool, ok);
        QFETCH(QString, printed);
        // The default XpathLimits must admit every row above, so only the rows marked false fail.
        const std::optional<QString> result = files::printSelection(xml, expression, files::XpathLimits {});
        QCOMPARE(result.has_value(), ok);
        if (ok)
            QCOMPARE(*result, printed);
    }

    void limits_data()
    {
        QTest::addColumn<int>("maxDocument");
        QTest::addColumn<int>("maxExpression");
        QTest::addColumn<bool>("ok");
        // Both limits are inclusive. A document of exactly size bytes and the six-character //Name
        // pass, while one less in either limit fails.
        const int size = profile().size();
        QTest::newRow("at the limits") << size << 6 << true;
        QTest::newRow("document too large") << size - 1 << 6 << false;
        QTest::newRow("expression too long") << size << 5 << false;
    }
    void limits()
    {
        QFETCH(int, maxDocument);
        QFETCH(int, maxExpression);
        QFETCH(bool, ok);
        // Aggregate order is maxDocument, then maxExpression.
        const files::XpathLimits limits { maxDocument, maxExpression };
        QCOMPARE(files::printSelection(profile(), QStringLiteral("//Name"), limits).has_value(), ok);
    }

    void formatDocument_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QByteArray>("printed"); // empty: refused
        QTest::newRow("declaration added")
            << "<a><b x=\"1\">t</b></a>" << QByteArray("<?xml version=\"1.0\"?>\n<a>\n\t<b x=\"1\">t</b>\n</a>\n");
        // Default parsing drops a declaration, so every file gets the same plain one.
        QTest::newRow("declaration replaced")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>" << QByteArray("<?xml version=\"1.0\"?>\n<a />\n");
        // Input that does not parse, has no element, or is empty yields no result.
        QTest::newRow("cut short") << "<a><b>" << QByteArray();
        QTest::newRow("no element") << "text" << QByteArray();
        QTest::newRow("empty") << "" << QByteArray();
    }
    void formatDocument()
    {
        QFETCH(QString, content);
        QFETCH(QByteArray, printed);
        const std::optional<QByteArray> result = files::formatDocument(content);
        // An empty expected value stands for refusal, so presence is compared first and the bytes
        // only when a result exists.
        QCOMPARE(result.has_value(), !printed.isEmpty());
        if (result)
            QCOMPARE(*result, printed);
    }
};

QTEST_GUILESS_MAIN(TestXpathPrint)
#include "tst_xpath_print.moc"
