// The channel list tool, run as a program: building list files from CSV and
// M3U, dumping them, the round trip, and the inputs it refuses.

#include "core/channelrecord.h"
#include "support/listfixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace ListFixture;

namespace {

// An exit code of -1 means that the program did not start or did not end normally. It matches none
// of the codes the tests expect: 0, 1 and 2.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool once and collects its two output streams separately, so that a test can compare
// the data on standard output while the messages stay in err. A failed start gives a default Run,
// with exit code -1 and no output.
Run zirkoDb(const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(ZIRKO_DB_PATH), args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    // Closing the channel gives the tool its end of file once the input is written; without it, a
    // run that reads standard input would wait for more.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    Run r;
    // After a crash exitCode is not meaningful, so it is replaced by -1 and cannot pass for an
    // expected refusal.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A file that cannot be opened reads the same as an empty one. A test for which the difference
// matters has to ask for the file's existence as well.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// JSON written with single quotes, so fixtures need no escaped quotes.
QByteArray json(const QByteArray &text)
{
    // Every single quote is replaced, so a text in such a fixture cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

// Records lie one after another without a header, so record n starts at n * kBytes. Nothing here
// checks the range: the callers compare the file's size first.
QString fieldAt(const QByteArray &db, int recordIndex, int field)
{
    const char *rec = db.constData() + recordIndex * ChannelRecord::kBytes;
    return ChannelRecord::decode(rec).text[field];
}

} // namespace

// Each slot runs the real program on files it has just written and judges it by exit code,
// messages and output bytes. Exit code 0 covers skipped rows too, 1 is a refused input or a failed
// write, and 2 is a wrong command line. A slot ending in _data supplies the rows for the slot with
// the same name before the ending.
class TestZirkoDb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The slots share this folder and reuse names such as in.csv, so a slot writes its inputs anew
    // before it runs the tool. The folder is deleted along with the test object.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Qt Test calls this before the other slots, and a failure here keeps them from running
    // without a folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // CSV with everything a list operator may write: comments, a note column,
    // fields in any order, quotes, commas and a line break inside values,
    // Windows-1252 letters, CRLF line ends. build, dump, build gives the same bytes.
    void roundTrip()
    {
        // The byte order mark stands in front of the first "#", so that line is a comment only if
        // the mark is dropped first. The "#source" column has values in both rows but no field in
        // a record.
        const QByteArray csv =
            "\xEF\xBB\xBF# demo list\r\n"
            "station_name,url_stream,#source,speed,url_www,genre\r\n"
            "\"Radio, \"\"One\"\"\",http://a.test/1.mp3,real public station,128 kbps,a.test,Pop\r\n"
            "\r\n"
            "Caf\xC3\xA9 \xE2\x82\xAC,\"#hash\",demo,64,,\"two\nlines\"\r\n"
            "# trailing comment\r\n";
        QVERIFY(writeFile(path("in.csv"), csv));
        Run r = zirkoDb({"build", path("in.csv"), "-o", path("a.db")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray a = readFile(path("a.db"));
        // Two records exactly: the comments, the blank line and the header leave nothing behind,
        // and the line break inside quotes does not split the second row.
        QCOMPARE(a.size(), 2 * ChannelRecord::kBytes);
        QCOMPARE(fieldAt(a, 0, ChannelRecord::station_name), QStringLiteral("Radio, \"One\""));
        QCOMPARE(fieldAt(a, 0, ChannelRecord::speed), QStringLiteral("128 kbps"));
        // A field that the header does not name is left empty.
        QCOMPARE(fieldAt(a, 0, ChannelRecord::p1), QString());
        // In the dump url_stream is the first column, so this value opens its line there. The
        // round trip therefore also shows that a row beginning with "#" is not lost as a comment.
        QCOMPARE(fieldAt(a, 1, ChannelRecord::url_stream), QStringLiteral("#hash"));
        QCOMPARE(fieldAt(a, 1, ChannelRecord::genre), QStringLiteral("two\nlines"));
        // The euro sign is one byte, 0x80.
        const int station = 1 * ChannelRecord::kBytes + ChannelRecord::offset(ChannelRecord::station_name);
        // A length byte of 6, then the six letters of the name, one byte each. The literal is in
        // two parts because C, a and f are hex digits and would otherwise be read as part of the
        // \x06 escape.
        QCOMPARE(a.mid(station, 7), QByteArray("\x06"
                                               "Caf\xE9 \x80"));
        // Bytes after a text are zero.
        QCOMPARE(a.mid(station + 7, 44), QByteArray(44, '\0'));

        // The dump names all the fields in a fixed order, whatever columns the first CSV had, so
        // b.csv differs from in.csv while both must build the same list.
        r = zirkoDb({"dump", path("a.db"), "-o", path("b.csv")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(
            readFile(path("b.csv"))
                .startsWith(
                    "url_stream,p1,p2,p3,p4,url_net_info,channel,url_www,station_name,genre,location,speed,"
                    "stream_format\n"));
        r = zirkoDb({"build", path("b.csv"), "-o", path("c.db")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Comparing whole files also covers the fields and the padding that were not looked at one
        // by one above.
        QCOMPARE(readFile(path("c.db")), a);

        // Standard input and output work too.
        r = zirkoDb({"dump", "-"}, a);
        // Without -o the dump goes to standard output, and it must be byte for byte what the run
        // with a file wrote.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, readFile(path("b.csv")));
    }

    // Every byte value a text can hold survives dump and build; a length byte
    // above 50 is read as 50 and the leftover bytes of a file are ignored,
    // both with a warning.
    void dumpOddFiles()
    {
        // Quotes, commas, line breaks, NUL, the five undefined bytes, and more.
        QByteArray text("\0\r\n\",;\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xFF", 15);
        // The 15 bytes above are passed with their count because the first is NUL, which would
        // otherwise end the text at once. The loop adds 35 more, 1, 8, 15 and so on up to 239, to
        // fill the field to its 50 bytes.
        for (int b = 1; text.size() < ChannelRecord::kMaxTextBytes; b += 7)
            text += char(b);
        QByteArray rec = record({"u"});
        // The length byte and the text are put over bytes already in the record, the same number
        // in and out, so the fields behind them keep their offsets.
        rec[ChannelRecord::offset(ChannelRecord::genre)] = char(text.size());
        rec.replace(ChannelRecord::offset(ChannelRecord::genre) + 1, text.size(), text);
        // 255 is more than a field can hold. The 50 letters behind it fill the field, so the text
        // that should come back is known.
        rec[ChannelRecord::offset(ChannelRecord::location)] = char(255);
        rec.replace(ChannelRecord::offset(ChannelRecord::location) + 1, 50, QByteArray(50, 'L'));
        // Three bytes are too few for another record and make up the leftover part.
        QVERIFY(writeFile(path("odd.db"), rec + "xyz"));

        Run r = zirkoDb({"dump", path("odd.db"), "-o", path("odd.csv")});
        // Both oddities are only warnings: the dump still succeeds.
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("field location: length byte 255, read as 50"), r.err.constData());
        QVERIFY2(r.err.contains("ignoring 3 bytes"), r.err.constData());
        r = zirkoDb({"build", path("odd.csv"), "-o", path("odd2.db")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray back = readFile(path("odd2.db"));
        // One record, so the three leftover bytes did not travel through the CSV.
        QCOMPARE(back.size(), ChannelRecord::kBytes);
        // The raw bytes are compared and not the decoded texts, so two byte values that decode to
        // the same character would still be told apart.
        QCOMPARE(back.mid(ChannelRecord::offset(ChannelRecord::genre) + 1, text.size()), text);
        QCOMPARE(fieldAt(back, 0, ChannelRecord::location), QString(50, QLatin1Char('L')));
    }

    void fromPlaylist()
    {
        // Three entries with less and less information: attributes on the #EXTINF line, a group on
        // a line of its own, and a bare URL. The comma inside the quoted group title must not be
        // taken for the one before the station name.
        const QByteArray m3u =
            "#EXTM3U\n"
            "#EXTINF:-1 tvg-chno=\"7\" group-title=\"News, World\" url_www=\"news.test\",News 24\n"
            "http://s.test/news.m3u8\n"
            "#EXTINF:-1,Rock FM\n"
            "#EXTGRP:Rock\n"
            "http://s.test/rock.mp3\n"
            "http://s.test/bare.mp3\n";
        QVERIFY(writeFile(path("list.m3u8"), m3u));
        // None of the entries says anything about its format, so the MP3 checked below can only
        // come from --set.
        const Run r =
            zirkoDb({"build", "--set", "stream_format=MP3", path("list.m3u8"), "-o", path("m3u.db")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray db = readFile(path("m3u.db"));
        QCOMPARE(db.size(), 3 * ChannelRecord::kBytes);
        const ChannelRecord first = ChannelRecord::decode(db.constData());
        QCOMPARE(first.text[ChannelRecord::url_stream], QStringLiteral("http://s.test/news.m3u8"));
        QCOMPARE(first.text[ChannelRecord::station_name], QStringLiteral("News 24"));
        QCOMPARE(first.text[ChannelRecord::channel], QStringLiteral("7"));
        QCOMPARE(first.text[ChannelRecord::genre], QStringLiteral("News, World"));
        QCOMPARE(first.text[ChannelRecord::url_www], QStringLiteral("news.test"));
        QCOMPARE(first.text[ChannelRecord::stream_format], QStringLiteral("MP3"));
        QCOMPARE(fieldAt(db, 1, ChannelRecord::genre), QStringLiteral("Rock"));
        // Without a tvg-chno the channel is the entry's place in the list, here 2, and does not
        // count on from the 7 of the entry before.
        QCOMPARE(fieldAt(db, 1, ChannelRecord::channel), QStringLiteral("2"));
        // The bare URL gets no name made up for it, and the title and group of the entry before it
        // do not carry over.
        QCOMPARE(fieldAt(db, 2, ChannelRecord::station_name), QString());
        QCOMPARE(fieldAt(db, 2, ChannelRecord::genre), QString());
    }

    // What the importers make of the real formats' quirks: one row each,
    // checked field by field in the one record written.
    void imports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected"); // "field=text"

        // Holds pairs that compete for one field: url_resolved wins over url, and the country's
        // name over its code. The name has blanks and a tab to trim, and the tags are uneven in
        // the blanks after their commas. No field takes the votes.
        const QByteArray station =
            json("[{'name':' \\tRadio One ','url':'http://u.test/1','url_resolved':'http://r.test/1',"
                 "'homepage':'radio-one.test','tags':'pop,rock, 80s','country':'Slovenia','countrycode':'SI',"
                 "'bitrate':128,'codec':'MP3','votes':7}]");
        QTest::newRow("json station") << "s.json" << station << QStringList()
                                      << QStringList{"url_stream=http://r.test/1", "station_name=Radio One",
                                                     "url_www=radio-one.test",     "genre=pop, rock, 80s",
                                                     "location=Slovenia",          "speed=128 kbps",
                                                     "stream_format=MP3",          "channel=1"};
        // The second choices: an empty url_resolved falls back to url, and the country code stands
        // in for a missing name. A bitrate of 0 and the codec UNKNOWN mean that nothing is known,
        // so both fields stay empty. A key that is itself a field name, like url_net_info, is
        // taken as it is.
        QTest::newRow("json url_resolved empty")
            << "s.json"
            << QByteArray(json("{'name':'A','url':'http://u.test/1','url_resolved':'','countrycode':'SI',"
                               "'bitrate':0,'codec':'UNKNOWN','url_net_info':'http://info.test/a'}"))
            << QStringList()
            << QStringList{"url_stream=http://u.test/1", "location=SI",
                           "speed=", "stream_format=", "url_net_info=http://info.test/a"};
        // The resolution moves from the title to stream_format, while the bracketed note stays in
        // the name. Tabs in the title become blanks, the parentheses in the user-agent attribute
        // are not taken for a resolution, and the option line between #EXTINF and the URL does not
        // separate the two.
        QTest::newRow("iptv attributes")
            << "tv.m3u"
            << QByteArray(
                   "#EXTM3U x-tvg-url=\"http://epg.test/\"\n"
                   "#EXTINF:-1 tvg-id=\"News.us\" tvg-logo=\"\" tvg-country=\"US\" group-title=\"News\" "
                   "user-agent=\"Mozilla/5.0 (X11)\",\tNews\t24 (720p) [Geo-blocked]\n"
                   "#EXTVLCOPT:http-referrer=https://ref.test/\n"
                   "http://tv.test/news.m3u8\n")
            << QStringList() << QStringList{"station_name=News 24 [Geo-blocked]",
                                            "genre=News",
                                            "location=US",
                                            "stream_format=720p",
                                            "channel=1",
                                            "url_stream=http://tv.test/news.m3u8"};
        QTest::newRow("m3u tvg-name for an empty title")
            << "tv.m3u" << QByteArray("#EXTINF:-1 tvg-name=\"Named\" tvg-chno=\"12\",\nhttp://tv.test/a\n")
            << QStringList() << QStringList{"station_name=Named", "channel=12"};
        // File2 comes first in the text, but the record checked is the first one written, so the
        // numbers decide the order. The keys match in either case, and the blank before "One" is
        // trimmed.
        QTest::newRow("pls in the order of its numbers")
            << "r.pls"
            << QByteArray("[playlist]\nnumberofentries=2\nFile2=http://r.test/2\nTitle2=Two\n"
                          "file1=http://r.test/1\ntitle1= One\nLength1=-1\nVersion=2\n")
            << QStringList() << QStringList{"url_stream=http://r.test/1", "station_name=One", "channel=1"};
        // The suffix says nothing about the format, so the header line has to. The blanks around
        // Pop stay, whereas the JSON and M3U rows above have theirs trimmed.
        QTest::newRow("csv by its content, texts exact")
            << "list.txt" << QByteArray("url_stream,genre\nhttp://a, Pop \n") << QStringList()
            << QStringList{"genre= Pop "};
        QTest::newRow("json by its content") << "list.txt" << json("[{'url':'http://a','name':'J'}]")
                                             << QStringList() << QStringList{"station_name=J"};
        // Letters without a Windows-1252 byte lose their accent or stroke, and the fi ligature
        // becomes two letters. The á and the ó have a byte and stay. This happens without --lossy.
        QTest::newRow("plain letters")
            << "s.json"
            << json("[{'url':'http://a','name':'Dvo\\u0159\\u00e1k \\u0141\\u00f3d\\u017a \\ufb01ne'}]")
            << QStringList() << QStringList{QStringLiteral("station_name=Dvor\u00e1k L\u00f3dz fine")};
        // What has no plain form becomes a question mark for each character: five for the Cyrillic
        // word, one for U+FFFD and one for the note sign, although JSON writes that one as two
        // surrogates. The é is kept.
        QTest::newRow("lossy: other scripts and U+FFFD")
            << "s.json"
            << QByteArray(json("[{'url':'http://a','name':'\\u0420\\u0430\\u0434\\u0438\\u043e \\ufffd "
                               "\\ud83c\\udfb5 Caf\\u00e9'}]"))
            << QStringList{"--lossy"} << QStringList{QStringLiteral("station_name=????? ? ? Caf\u00e9")};
        // The name up to "Somewhere" has 47 bytes, and the ellipsis is a single byte in
        // Windows-1252, which makes 48. With the next word it would be 51 before the ellipsis. The
        // comma at the cut is dropped.
        QTest::newRow("truncate at a word")
            << "s.json"
            << QByteArray(json("[{'url':'http://a','name':'The Very Long Name Of A Radio Station Somewhere, "
                               "In The Hills'}]"))
            << QStringList{"--truncate"}
            << QStringList{
                   QStringLiteral("station_name=The Very Long Name Of A Radio Station Somewhere\u2026")};
        // There is no word boundary to cut at, so the word itself is cut: 49 letters and the
        // one-byte ellipsis make exactly 50.
        QTest::newRow("truncate one long word")
            << "s.json" << json("[{'url':'http://a','name':'" + QByteArray(60, 'x') + "'}]")
            << QStringList{"--truncate"} << QStringList{"station_name=" + QString(49, 'x') + QChar(0x2026)};
        // An address is not reduced to plain letters or question marks, since it would then lead
        // elsewhere. Each of the two characters becomes the nine characters of its three UTF-8
        // bytes, 32 in all.
        QTest::newRow("address percent-encoded to fit")
            << "s.json" << json("[{'url':'http://a.test/\\u65e5\\u672c'}]") << QStringList()
            << QStringList{"url_stream=http://a.test/%E6%97%A5%E6%9C%AC"};
    }
    void imports()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        QVERIFY(writeFile(path(name), input));
        // The row's own options come after the input and the output, so this also relies on the
        // tool taking options in any position.
        const Run r = zirkoDb(QStringList{"build", path(name), "-o", path("i.db")} + args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray db = readFile(path("i.db"));
        // At least one record, since the PLS row has two entries. Only the first is checked.
        QVERIFY(db.size() >= ChannelRecord::kBytes);
        for (const QString &e : expected) {
            const int field = ChannelRecord::fieldByName(e.section('=', 0, 0));
            // Catches a misspelt field name in a row before it is used as an index.
            QVERIFY(field >= 0);
            // The text is everything after the first "=", so an address with a further "=" would
            // stay whole, and "speed=" expects an empty field.
            QCOMPARE(fieldAt(db, 0, field), e.section('=', 1));
        }
    }

    // A row that cannot be made to fit is skipped with its place and reason,
    // the others are written, and the summary counts both.
    void skippedRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        // One byte more than a field can hold.
        const QByteArray long51(51, 'x');
        // Each input has exactly one entry that can be written, with this address, so skippedRows
        // can expect the same summary and the same record for all of them.
        const QByteArray good = "http://good.test/1";
        QTest::newRow("51 bytes") << "in.csv"
                                  << "url_stream,genre\n" + good + ",Pop\n\nhttp://b," + long51 + "\n"
                                  << QStringList()
                                  << QByteArray("line 4, field genre: 51 bytes, more than 50; row skipped");
        // Only the first of the two characters that do not fit is named.
        QTest::newRow("no Windows-1252 byte")
            << "in.csv"
            << "url_stream,station_name\n" + good + ",a\nhttp://a,\xE6\x97\xA5\xE6\x9C\xAC\n"
            << QStringList()
            << QByteArray("line 3, field station_name: character U+65E5 has no Windows-1252 byte");
        // The character is reported as one code point and not as the two surrogates that a QString
        // holds for it.
        QTest::newRow("outside the BMP")
            << "in.csv"
            << "url_stream,station_name\n" + good + ",a\nhttp://a,\xF0\x9F\x8E\xB5\n"
            << QStringList() << QByteArray("line 3, field station_name: character U+1F3B5");
        // A lone E9 byte is é in Windows-1252 but not valid UTF-8. It decodes to U+FFFD, and that
        // is the character the message names.
        QTest::newRow("not UTF-8") << "in.csv"
                                   << "url_stream,station_name\n" + good + ",a\nhttp://a,Caf\xE9\n"
                                   << QStringList()
                                   << QByteArray("line 3, field station_name: character U+FFFD");
        QTest::newRow("line of a quoted line break")
            << "in.csv"
            << "url_stream,genre\n" + good + ",a\n\"a\nb\"," + long51 + "\n"
            << QStringList() << QByteArray("line 3, field genre");
        QTest::newRow("wrong count") << "in.csv"
                                     << "url_stream,genre\n" + good + ",a\na,b,c\n"
                                     << QStringList()
                                     << QByteArray(
                                            "line 3: 3 values, but the header names 2 columns; row skipped");
        // Here the bad row comes before the good one, which shows that reading picks up again on
        // the next line.
        QTest::newRow("text after a quote")
            << "in.csv"
            << "url_stream,genre\n\"a\"b,c\n" + good + ",a\n"
            << QStringList() << QByteArray("line 2: text after a closing quote");
        // The title is on the #EXTINF line, so the message points there and not to the URL below
        // it. Without --truncate a long title is a reason to skip.
        QTest::newRow("long title, not cut")
            << "in.m3u"
            << "#EXTINF:-1," + long51 + "\nhttp://a\n" + good + "\n"
            << QStringList() << QByteArray("line 1, field station_name: 51 bytes");
        // Seven bytes of scheme and 51 letters make 58. --truncate is given but does not apply,
        // because a shortened URL would no longer be the same address.
        QTest::newRow("long URL, never cut")
            << "in.m3u"
            << "#EXTM3U\n#EXTINF:-1,t\nhttp://" + long51 + "\n" + good + "\n"
            << QStringList{"--truncate"}
            << QByteArray("line 3, field url_stream: URL of 58 bytes, more than 50");
        // Long addresses can be replaced by links here, but the text has 21 bytes before the 51
        // letters, 72 in all, and its scheme is not that of a web site. A link page would redirect
        // to it, so the row is skipped instead.
        QTest::newRow("no link for other schemes")
            << "in.json"
            << "[{\"url\":\"" + good + "\"},{\"url\":\"http://a\",\"homepage\":\"javascript:alert(1)//" +
                   long51 + "\"}]"
            << QStringList{"--links", path("links"), "--link-base", "http://lists.test/l/"}
            << QByteArray("record 2, field url_www: 72 bytes and not a web site address, so no link");
        // Entries count as the same by their stream, although their titles differ. The first one
        // is kept, and both are named by their #EXTINF lines.
        QTest::newRow("duplicate entry")
            << "in.m3u"
            << "#EXTINF:-1,A\n" + good + "\n#EXTINF:-1,B\n" + good + "\n"
            << QStringList() << QByteArray("line 3: same stream as line 1; row skipped");
        // The second #EXTINF shows that the first will get no URL. The URL that follows belongs to
        // B alone.
        QTest::newRow("#EXTINF without URL")
            << "in.m3u"
            << "#EXTINF:-1,A\n#EXTINF:-1,B\n" + good + "\n"
            << QStringList() << QByteArray("line 1: #EXTINF without a stream URL");
        // A url that holds only a blank counts as empty, so there is nothing left to fall back to.
        QTest::newRow("url_resolved and url empty")
            << "in.json"
            << "[{\"url\":\"" + good + "\"},{\"url_resolved\":\"\",\"url\":\" \",\"name\":\"x\"}]"
            << QStringList() << QByteArray("record 2: no stream URL; row skipped");
        QTest::newRow("JSON record not an object") << "in.json"
                                                   << "[{\"url\":\"" + good + "\"},7]" << QStringList()
                                                   << QByteArray("record 2: not an object; row skipped");
        QTest::newRow("PLS title without file")
            << "in.pls"
            << "[playlist]\nFile1=" + good + "\nTitle2=x\n"
            << QStringList() << QByteArray("line 3: Title2 without File2");
    }
    void skippedRows()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        QVERIFY(writeFile(path(name), input));
        const Run r = zirkoDb(QStringList{"build", path(name), "-o", path("s.db")} + args);
        // Skipped rows do not make the run fail as long as one row is written.
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(r.err.contains(message), r.err.constData());
        // The opening parenthesis ends the match, since what follows it differs from row to row.
        QVERIFY2(r.err.contains("s.db: 1 row written, 0 links made, 1 row skipped ("), r.err.constData());
        const QByteArray db = readFile(path("s.db"));
        QCOMPARE(db.size(), ChannelRecord::kBytes);
        // The right row survived: the good one, and not the bad one in a changed form.
        QCOMPARE(fieldAt(db, 0, ChannelRecord::url_stream), QStringLiteral("http://good.test/1"));
    }

    // Refused inputs name the line, exit with 1 and leave a list already at
    // the output path as it was; so does an input none of whose rows fit.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown field") << QByteArray("url_stream,colour\na,b\n") << "in.csv"
                                       << QByteArray("line 1: unknown field \"colour\"");
        QTest::newRow("field twice") << QByteArray("genre,genre\na,b\n") << "in.csv"
                                     << QByteArray("line 1, field genre: named twice");
        QTest::newRow("open quote") << QByteArray("url_stream\n\"abc\n") << "in.csv"
                                    << QByteArray("line 2: quoted value not closed");
        // The first record is complete and the text breaks off after it. Nothing of it may be
        // written, as the JSON is refused as a whole.
        QTest::newRow("broken JSON") << QByteArray("[{\"url\":\"http://a\"},") << "in.json"
                                     << QByteArray("not JSON: ");
        // The input is well formed, but its only row is skipped. With nothing left to write, the
        // skip becomes a refusal.
        QTest::newRow("no row fits") << "#EXTINF:-1," + QByteArray(51, 'x') + "\nhttp://a\n"
                                     << "in.m3u" << QByteArray("no row could be written");
    }
    void refusals()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, name);
        QFETCH(QByteArray, message);
        QVERIFY(writeFile(path(name), input));
        // A valid list is put at the output path first, so a tool that emptied or replaced it
        // before finding the error would be noticed.
        const QByteArray good = record({"http://good"});
        QVERIFY(writeFile(path("kept.db"), good));
        const Run r = zirkoDb({"build", path(name), "-o", path("kept.db")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), r.err.constData());
        QCOMPARE(readFile(path("kept.db")), good);
    }

    // An input with no rows at all would replace a good list with an empty
    // one: refused unless --allow-empty is given.
    void emptyInputs_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowEmpty");
        // One input per format that is correct in itself but lists nothing, so that none of them
        // is refused for a syntax error.
        const QList<QPair<const char *, QPair<QByteArray, QString>>> inputs{
            {"empty M3U", {"#EXTM3U\n", "in.m3u"}},
            {"empty JSON array", {"[]", "in.json"}},
            {"CSV header only", {"url_stream,station_name\n", "in.csv"}},
            {"empty PLS", {"[playlist]\nNumberOfEntries=0\n", "in.pls"}},
        };
        // Each input gives two rows, without and with the option, so the refusal and the
        // permission are tested on the same bytes.
        for (const auto &[tag, in] : inputs) {
            QTest::addRow("%s, refused", tag) << in.first << in.second << false;
            QTest::addRow("%s, --allow-empty", tag) << in.first << in.second << true;
        }
    }
    void emptyInputs()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, name);
        QFETCH(bool, allowEmpty);
        QVERIFY(writeFile(path(name), input));
        const QByteArray good = record({"http://good"});
        QVERIFY(writeFile(path("kept.db"), good));
        QStringList args{"build", path(name), "-o", path("kept.db")};
        if (allowEmpty)
            args << "--allow-empty";
        const Run r = zirkoDb(args);
        if (allowEmpty) {
            QVERIFY2(r.exitCode == 0, r.err.constData());
            QCOMPARE(readFile(path("kept.db")), QByteArray());
            // readFile gives an empty array for a missing file as well, so this tells an empty
            // list from a deleted one.
            QVERIFY(QFile::exists(path("kept.db")));
        } else {
            QCOMPARE(r.exitCode, 1);
            // The message names the file that was kept and the option that would allow the empty
            // list. The path is turned into the local encoding, as the tool prints it.
            QVERIFY2(r.err.contains("no rows in the input; " + path("kept.db").toLocal8Bit() +
                                    " left as it was (--allow-empty writes an empty list)"),
                     r.err.constData());
            QCOMPARE(readFile(path("kept.db")), good);
        }
    }

    // Output that cannot be written whole fails with a message, standard
    // output included (a full disk shows only when the last bytes are flushed).
    void fullOutput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("build to standard output") << QStringList{"build", "in.csv", "-o", "-"};
        QTest::newRow("dump to standard output") << QStringList{"dump", "in.db"};
        QTest::newRow("help") << QStringList{"--help"};
    }
    void fullOutput()
    {
        QFETCH(QStringList, args);
        // Both inputs are written for every row, though a row uses one of them at most.
        QVERIFY(writeFile(path("in.csv"), "url_stream,station_name\nhttp://a.test/1,One\n"));
        QVERIFY(writeFile(path("in.db"), record({"http://a.test/1"})));
        // The rows hold bare names; those that begin with "in." get the folder put in front, while
        // commands and options stay as they are.
        for (QString &a : args)
            if (a.startsWith("in."))
                a = path(a);
        QProcess p;
        // Linux fails every write to this device as if the disk were full. The output has to go
        // straight there, so this slot sets up its own process instead of calling zirkoDb, which
        // reads it through a pipe.
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(ZIRKO_DB_PATH), args);
        QVERIFY(p.waitForFinished(30000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Even the help text must not end with success when it could not be written.
        QVERIFY2(p.exitCode() == 1, err.constData());
        QVERIFY2(err.contains("standard output: No space left on device"), err.constData());
    }

    // Link files are written under fresh temporary names: a symbolic link
    // planted where a fixed temporary name would be is never written through,
    // and every link file gets its whole content.
    void plantedLinkNotFollowed()
    {
        const QString base = QStringLiteral("http://127.0.0.1:65535/l/");
        // With 59 bytes the address is too long for a field, so the stream and the home page both
        // need a link, which makes the two files counted below.
        const QString url = QStringLiteral("https://cdn.example.net/live/index.m3u8?token=planted&exp=1");
        QJsonObject station{{"url", url}, {"homepage", url}, {"name", "Linked"}};
        QVERIFY(writeFile(path("p.json"), QJsonDocument(QJsonArray{station}).toJson()));
        const QString dir = path("links-planted");
        const QStringList args{"build",       path("p.json"), "--links", dir,
                               "--link-base", base,           "-o",      path("p.db")};
        // The first run is there to learn the names of the link files and what they should
        // contain.
        Run r = zirkoDb(args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QStringList names = QDir(dir).entryList(QDir::Files);
        QCOMPARE(names.size(), 2);
        QMap<QString, QByteArray> contents;
        const QByteArray victim = "not to be written";
        QVERIFY(writeFile(path("victim"), victim));
        // Each link file is removed, and its name with ".part" added becomes a symbolic link to
        // the victim. A tool that opened that name for writing would overwrite the victim.
        for (const QString &n : names) {
            contents[n] = readFile(dir + "/" + n);
            QVERIFY(QFile::remove(dir + "/" + n));
            QVERIFY(QFile::link(path("victim"), dir + "/" + n + ".part"));
        }
        // The same arguments give the same link names, so this run meets the planted links.
        r = zirkoDb(args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(readFile(path("victim")), victim);
        for (const QString &n : names) {
            QCOMPARE(readFile(dir + "/" + n), contents[n]);
            // isFile follows symbolic links, so isSymLink is asked too: the link file must be a
            // file of its own.
            QVERIFY(QFileInfo(dir + "/" + n).isFile() && !QFileInfo(dir + "/" + n).isSymLink());
        }
        // Nothing but the link files and the planted names is left behind.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2 * names.size());
    }

    // Long addresses of the shapes public lists carry become base + id; the
    // link folder gets a playlist for a stream and a redirecting page for a
    // web site, and a rebuild gives the same links.
    void links_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("target"); // as the link file names it
        QTest::newRow("query string")
            << "https://cdn.example.net/live/index.m3u8?token=a1b2c3&exp=1700000000"
            << QByteArray("https://cdn.example.net/live/index.m3u8?token=a1b2c3&exp=1700000000");
        QTest::newRow("@ and : in the path")
            << "http://edge.example.net/hls/@news:main/playlist.m3u8"
            << QByteArray("http://edge.example.net/hls/@news:main/playlist.m3u8");
        // This address has 51 bytes, just one more than a field holds.
        QTest::newRow("port") << "http://stream.example-radio.net:8443/radio_128k.mp3"
                              << QByteArray("http://stream.example-radio.net:8443/radio_128k.mp3");
        // The address has 46 characters as given but 73 once percent-encoded, so the encoded
        // length is what calls for a link. The link file names the encoded form.
        QTest::newRow("blank and other script")
            << QStringLiteral("http://radio.example.net/\u0440\u0430\u0434\u0438\u043e live/stream.aac")
            << QByteArray("http://radio.example.net/%D1%80%D0%B0%D0%B4%D0%B8%D0%BE%20live/stream.aac");
    }
    void links()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, target);
        const QString base = QStringLiteral("http://127.0.0.1:65535/l/");
        QJsonObject station{{"url", url}, {"homepage", url}, {"name", "Linked"}};
        QVERIFY(writeFile(path("l.json"), QJsonDocument(QJsonArray{station}).toJson()));
        // Each row gets a folder of its own, so the links of one row cannot be taken for those of
        // another.
        const QString dir = path("links-" + QString(QTest::currentDataTag()));
        const QStringList args{"build",       path("l.json"), "--links", dir,
                               "--link-base", base,           "-o",      path("l.db")};
        Run r = zirkoDb(args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // One row and two links, because the stream and the home page are both too long.
        QVERIFY2(r.err.contains("1 row written, 2 links made"), r.err.constData());
        const ChannelRecord rec = ChannelRecord::decode(readFile(path("l.db")).constData());
        const QString stream = rec.text[ChannelRecord::url_stream];
        const QString www = rec.text[ChannelRecord::url_www];
        // The id is ten characters from a to z and 2 to 7, the alphabet of Base32 in lower case.
        // Base, id and suffix come to 39 bytes here, which fits a field.
        const QRegularExpression form("^" + QRegularExpression::escape(base) + "[a-z2-7]{10}\\.m3u$");
        QVERIFY2(form.match(stream).hasMatch(), qPrintable(stream));
        // The home page is the same address as the stream, so it gets the same id, and only the
        // suffix differs. chopped(4) takes off ".m3u".
        QCOMPARE(www, stream.chopped(4) + ".html");
        QCOMPARE(readFile(dir + "/" + stream.mid(base.size())), "#EXTM3U\n" + target + "\n");
        const QByteArray page = readFile(dir + "/" + www.mid(base.size()));
        // Inside an HTML attribute an ampersand is written as an entity. The playlist has no such
        // rule and keeps the address as it is.
        const QByteArray refresh = "content=\"0; url=" + QByteArray(target).replace("&", "&amp;") + "\"";
        QVERIFY2(page.contains(refresh), page.constData());

        // The same address gives the same link on a rebuild; another one another.
        r = zirkoDb(args);
        QCOMPARE(ChannelRecord::decode(readFile(path("l.db")).constData()).text[ChannelRecord::url_stream],
                 stream);
        // A single added character is enough for another id. The home page stays the same and is
        // not checked again.
        station["url"] = url + "2";
        QVERIFY(writeFile(path("l.json"), QJsonDocument(QJsonArray{station}).toJson()));
        r = zirkoDb(args);
        QVERIFY(ChannelRecord::decode(readFile(path("l.db")).constData()).text[ChannelRecord::url_stream] !=
                stream);
    }

    void linkBaseChecked_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QByteArray>("message");
        // A field holds 50 bytes, and the longer of the two link forms adds ten for the id and
        // five for ".html", which leaves 35 for the base.
        QTest::newRow("no room") << "http://lists.example-radio-directory.org/l/"
                                 << QByteArray(
                                        "is 43 bytes, which leaves no room: a link adds 15 for its id and "
                                        "\".html\", so the base may be at most 35 bytes");
        QTest::newRow("not http") << "ftp://lists.test/l/"
                                  << QByteArray("is not of the form http://HOST[:PORT]/PATH/");
        // The id is put straight behind the base, so without the slash it would run into the last
        // part of the path.
        QTest::newRow("no slash at the end") << "http://lists.test/l" << QByteArray("is not of the form");
    }
    void linkBaseChecked()
    {
        QFETCH(QString, base);
        QFETCH(QByteArray, message);
        // This address is short and needs no link, yet a bad base is still refused, so a wrong
        // setting shows before the first long address turns up.
        QVERIFY(writeFile(path("b.csv"), "url_stream\nhttp://a\n"));
        const Run r =
            zirkoDb({"build", path("b.csv"), "--links", path("b"), "--link-base", base, "-o", path("b.db")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // The refusal comes before an output file is made.
        QVERIFY(!QFile::exists(path("b.db")));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{"make"};
        QTest::newRow("build without output") << QStringList{"build", "x.csv"};
        QTest::newRow("unknown option") << QStringList{"build", "--fast", "x.csv", "-o", "y.db"};
        // An unknown field is a usage error when it stands on the command line, with exit code 2,
        // but an input error with exit code 1 when it stands in a CSV header.
        QTest::newRow("set without field") << QStringList{"build", "--set", "colour=red", "x.csv", "-o", "y"};
        QTest::newRow("dump without input") << QStringList{"dump"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        // The files named in the rows do not have to exist, since the command line is judged
        // before an input matters.
        const Run r = zirkoDb(args);
        QCOMPARE(r.exitCode, 2);
        // The usage text goes to standard error, so it cannot be mistaken for data by a program
        // that reads the output.
        QVERIFY(r.err.contains("usage:"));
    }
};

ZIRKO_TEST_MAIN(TestZirkoDb)
#include "tst_zirkodb.moc"
