// The code page: Windows-1252 text read and written.
#include "core/ansi.h"
#include "support/testmain.h"

// Decodes the 256 byte values as one string and encodes it back, so a byte changed on either way
// fails the comparison.
class TestAnsi : public QObject
{
    Q_OBJECT

private slots:
    void ansiRoundTripsEveryByte()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = Ansi::decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        // Unassigned in Windows-1252, so it passes as the control character of the same number.
        QCOMPARE(text.at(0x81), QChar(0x81));
        QCOMPARE(text.at(0x9F), QChar(0x178));
        QCOMPARE(text.at(0xE9), QChar(0xE9));
        bool ok = false;
        QCOMPARE(Ansi::encode(text, &ok), all);
        QVERIFY(ok);
        QVERIFY(!Ansi::representable(QStringLiteral("\u4e2d")));
        // The unrepresentable character becomes a question mark and ok turns false.
        QCOMPARE(Ansi::encode(QStringLiteral("a\u4e2db"), &ok), QByteArray("a?b"));
        QVERIFY(!ok);
    }
};

ZIRKO_TEST_MAIN(TestAnsi)
#include "tst_ansi.moc"
