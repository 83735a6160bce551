// Reading ASX playlists: recognising one and picking out its entries.
#include "core/asxplaylist.h"
#include "support/testmain.h"

#include <QTest>

// Exercises AsxPlaylist with literal bodies and fixed addresses, so no server or file is needed. A
// slot with a _data twin runs once for each row of that twin's table, fetching the columns by
// name. Recognition looks at the body together with its media type, entry extraction resolves what
// it finds against one base address, and the extension check looks at a URL alone.
class TestAsxPlaylist : public QObject
{
    Q_OBJECT
private slots:
    void recognises_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("asx");

        QTest::newRow("plain") << QByteArray("<asx version=\"3.0\"><entry/></asx>") << QByteArray() << true;
        QTest::newRow("upper case, blanks")
            << QByteArray("\r\n  <ASX VERSION=3>") << QByteArray("text/plain") << true;
        QTest::newRow("bom, declaration, comment")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- station -->\n<Asx version=\"3\">")
            << QByteArray() << true;
        QTest::newRow("media type, doctype first")
            << QByteArray("<!DOCTYPE x>\n<asx version=\"3\">") << QByteArray("video/x-ms-asf") << true;
        // The row before has a doctype too and is accepted, so after a doctype it is the media
        // type that decides.
        QTest::newRow("doctype first, no media type")
            << QByteArray("<!DOCTYPE x>\n<asx>") << QByteArray() << false;
        QTest::newRow("html") << QByteArray("<html><body>asx</body></html>") << QByteArray("text/html")
                              << false;
        // The media type alone is not enough: the body must hold the tag as well.
        QTest::newRow("binary asf") << QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8)
                                    << QByteArray("video/x-ms-asf") << false;
        QTest::newRow("pls") << QByteArray("[playlist]\nFile1=http://a/b\n") << QByteArray("audio/x-scpls")
                             << false;
        // The tag stands inside a comment that never ends, so it does not count.
        QTest::newRow("unterminated comment") << QByteArray("<!-- <asx>") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << QByteArray() << false;
    }
    void recognises()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, asx);
        QCOMPARE(AsxPlaylist::looksLikeAsx(body, contentType), asx);
    }

    void entries_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("double quotes")
            << QByteArray("<asx><entry><ref href=\"http://r.example/live\"/></entry></asx>")
            << QStringList{"http://r.example/live"};
        QTest::newRow("any case, single quotes, unquoted, order kept")
            << QByteArray("<ASX><Entry><REF HREF='mms://a.example/1' /></Entry>"
                          "<ENTRY><Ref Href=http://b.example/2></ENTRY></ASX>")
            << QStringList{"mms://a.example/1", "http://b.example/2"};
        QTest::newRow("attributes before href, blanks around =")
            << QByteArray("<asx><entry><ref type=\"audio\"  href = \"http://c.example/x\" /></entry></asx>")
            << QStringList{"http://c.example/x"};
        // A bare & is kept as it is, and &amp; becomes &, so both spellings end in the same form.
        QTest::newRow("escaped and raw ampersands")
            << QByteArray("<asx><ref href=\"http://d.example/s?a=1&amp;b=2\"/><ref "
                          "href=\"http://d.example/t?a=1&b=2\"/>"
                          "</asx>")
            << QStringList{"http://d.example/s?a=1&b=2", "http://d.example/t?a=1&b=2"};
        // Hexadecimal 41 is A and decimal 66 is B, so both are decoded; 10 would be a line feed
        // and stays as written.
        QTest::newRow("numeric references; control characters stay encoded")
            << QByteArray("<asx><ref href=\"http://e.example/&#x41;&#66;\"/><ref "
                          "href=\"http://e.example/&#10;x\"/></asx>")
            << QStringList{"http://e.example/AB", "http://e.example/&#10;x"};
        // Against /lists/station.asx a plain name replaces the last part of the path, and a
        // leading slash replaces the whole path.
        QTest::newRow("entryref and relative address")
            << QByteArray("<asx><entryref href=\"more.asx\"/><ref href=\"/live.mp3\"/></asx>")
            << QStringList{"http://base.example/lists/more.asx", "http://base.example/live.mp3"};
        // A bad reference is dropped by itself; the one after it still counts.
        QTest::newRow("relative reference that resolves to no address")
            << QByteArray("<asx><ref href=\"//s;&#1;\"/><ref href=\"http://g.example/ok\"/></asx>")
            << QStringList{"http://g.example/ok"};
        // An href in another tag, a tag whose name merely starts with ref, and an empty href give
        // no entry.
        QTest::newRow("not a reference") << QByteArray("<asx><moreinfo href=\"http://f.example/\"/><refx/>"
                                                       "<ref href=\"\"/></asx>")
                                         << QStringList{};
    }
    void entries()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, entries);
        // The lists are compared whole, so order and number of entries count too.
        QCOMPARE(AsxPlaylist::entries(body, QUrl("http://base.example/lists/station.asx")), entries);
    }

    void extension()
    {
        // The end of the path decides, without regard to case; .asx in a folder name or in the
        // query does not count.
        QVERIFY(AsxPlaylist::hasAsxExtension(QUrl("http://a.example/x/Station.ASX?id=1")));
        QVERIFY(!AsxPlaylist::hasAsxExtension(QUrl("http://a.example/x.asx/live.mp3")));
        QVERIFY(!AsxPlaylist::hasAsxExtension(QUrl("http://a.example/live?f=.asx")));
    }
};

ZIRKO_TEST_MAIN(TestAsxPlaylist)
#include "tst_asxplaylist.moc"
