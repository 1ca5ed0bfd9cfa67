// The software-macro file format and the names saved macros get.
#include "window/files/macro_file.h"

#include <QDataStream>
#include <QtTest>

class TestMacroFile : public QObject {
    Q_OBJECT

    static QByteArray header(quint32 magic, quint32 length)
    {
        // Builds only the 8-byte header: the magic and then the length, each as a 32-bit value in
        // QDataStream's default big-endian order.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << magic << length;
        return bytes;
    }

private slots:
    // The expected bytes are the 4-byte magic, then the 4-byte length 00000004 (the size of YWI=),
    // then YWI= itself.
    void goldenBytes()
    {
        // "ab" is "YWI=" in Base64.
        QCOMPARE(files::encodeMacroFile(QStringLiteral("ab")).toHex(), QByteArray("0a0b0c0d000000045957493d"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("script") << QStringLiteral("KeyDown A\nDelay 50\nKeyUp A\n");
        QTest::newRow("non-latin") << QStringLiteral("游戏宏 ✓");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        // Encoding and then decoding must give back the same text, including for the empty row and
        // the non-Latin row.
        QCOMPARE(files::decodeMacroFile(files::encodeMacroFile(text)), std::optional<QString>(text));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("contents");
        const QByteArray good = files::encodeMacroFile(QStringLiteral("KeyDown A"));
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("bad magic") << QByteArray(good).replace(0, 1, "\x0b");
        // "magic only" stops after the 4 magic bytes, and "short length" keeps only 2 of the 4
        // length bytes.
        QTest::newRow("magic only") << good.left(4);
        QTest::newRow("short length") << good.left(6);
        QTest::newRow("truncated data") << good.left(good.size() - 1);
        // Both of these headers are well formed, but the first claims far more data than follows
        // and the second is one byte over kMacroMaxBytes, so both are refused.
        QTest::newRow("huge length") << header(files::kMacroMagic, 0xFFFFFFF0u);
        QTest::newRow("length just above the cap") << header(files::kMacroMagic, files::kMacroMaxBytes + 1);
    }
    void refused()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(!files::decodeMacroFile(contents));
    }

    void nullArrayIsEmpty()
    {
        // In QDataStream's byte array format a length of 0xFFFFFFFF marks a null array, so it
        // decodes to an empty string rather than being refused as too long.
        QCOMPARE(files::decodeMacroFile(header(files::kMacroMagic, 0xFFFFFFFFu)), std::optional<QString>(QString()));
    }

    void savedName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        // Every .macro in the file name, matched case-sensitively, is removed and then _游戏宏.macro
        // is appended. For example, a.macro.b.macro loses both to become a.b and then
        // a.b_游戏宏.macro, while a .macro in the folder part is kept.
        QTest::newRow("extension dropped") << "/d/m.macro"
                                           << "/d/m_游戏宏.macro";
        QTest::newRow("no extension") << "/d/m"
                                      << "/d/m_游戏宏.macro";
        QTest::newRow("already renamed") << "/d/m_游戏宏.macro"
                                         << "/d/m_游戏宏_游戏宏.macro";
        QTest::newRow("every occurrence") << "/d/a.macro.b.macro"
                                          << "/d/a.b_游戏宏.macro";
        QTest::newRow("case kept") << "/d/m.MACRO"
                                   << "/d/m.MACRO_游戏宏.macro";
        QTest::newRow("folder untouched") << "/d.macro/m.macro"
                                          << "/d.macro/m_游戏宏.macro";
    }
    void savedName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(files::macroFileName(chosen), saved);
    }
};

QTEST_GUILESS_MAIN(TestMacroFile)
#include "tst_macro_file.moc"
