// The channel list tool, run as a program: building list files from CSV and
// M3U, dumping them, the round trip, and the inputs it refuses.

#include "directories/channelrecord.h"
#include "listfixture.h"
#include "support/testmain.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace ListFixture;

namespace {

// What one run of the tool left behind. The exit code starts at -1, which no test expects, so a
// tool that could not be started fails every check of the code. Output and messages are kept apart
// because a dump to standard output is compared byte for byte, while warnings are searched for in
// the messages.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool to its end and collects the result; it blocks the calling test meanwhile. The
// input is handed over whole, and is empty for the runs that read files.
Run zirkoDb(const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(ZIRKO_DB_PATH), args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    // Closing the channel is how a tool reading "-" learns that its input has ended; without it
    // the dump would wait for more.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    Run r;
    // After a crash the exit code means nothing, so it is replaced by -1 and can't pass for one of
    // the tool's own codes 0, 1 and 2.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A file that can't be opened and an empty one both give an empty array, so callers compare the
// size or the content to notice either.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Decodes one text straight from the file's bytes. Records follow each other without a header, so
// record 1 starts at byte kBytes. The index is not checked here: the whole record has to lie
// inside db.
QString fieldAt(const QByteArray &db, int recordIndex, int field)
{
    const char *rec = db.constData() + recordIndex * ChannelRecord::kBytes;
    return ChannelRecord::decode(rec).text[field];
}

} // namespace

// Each test writes its input into a shared temporary folder, runs the tool through zirkoDb() and
// checks the exit code together with the resulting file or messages. Exit code 0 stands for a
// finished job, 1 for refused input and 2 for wrong arguments. The results are read back as raw
// bytes or through ChannelRecord, so the tool's file format is held against the program's own
// decoder.
class TestZirkoDb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The folder lasts for the whole run and files stay in it from test to test. A test that needs
    // a file to be absent must use a name no other test writes, as cjk.db is.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // CSV with everything a list operator may write: comments, a note column,
    // fields in any order, quotes, commas and a line break inside values,
    // Windows-1252 letters, CRLF line ends. build, dump, build gives the same bytes.
    void roundTrip()
    {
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
        // Only the two data rows become records; the comments, the blank line and the header add
        // none.
        QCOMPARE(a.size(), 2 * ChannelRecord::kBytes);
        QCOMPARE(fieldAt(a, 0, ChannelRecord::station_name), QStringLiteral("Radio, \"One\""));
        QCOMPARE(fieldAt(a, 0, ChannelRecord::speed), QStringLiteral("128 kbps"));
        QCOMPARE(fieldAt(a, 0, ChannelRecord::p1), QString());
        // The dump puts url_stream first, so this row of b.csv begins with the value "#hash". The
        // second build must still not take it for a comment line, or the files compared below
        // would differ.
        QCOMPARE(fieldAt(a, 1, ChannelRecord::url_stream), QStringLiteral("#hash"));
        QCOMPARE(fieldAt(a, 1, ChannelRecord::genre), QStringLiteral("two\nlines"));
        // The euro sign is one byte, 0x80.
        const int station = 1 * ChannelRecord::kBytes + ChannelRecord::offset(ChannelRecord::station_name);
        // The first byte is the length: "Café €" is six characters and six bytes in Windows-1252.
        // The literal is split after \x06 because C, a and f are hex digits and would be read as
        // part of the escape.
        QCOMPARE(a.mid(station, 7), QByteArray("\x06"
                                               "Caf\xE9 \x80"));
        // Bytes after a text are zero.
        QCOMPARE(a.mid(station + 7, 44), QByteArray(44, '\0'));

        r = zirkoDb({"dump", path("a.db"), "-o", path("b.csv")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(
            readFile(path("b.csv"))
                .startsWith(
                    "url_stream,p1,p2,p3,p4,url_net_info,channel,url_www,station_name,genre,location,speed,"
                    "stream_format\n"));
        r = zirkoDb({"build", path("b.csv"), "-o", path("c.db")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(readFile(path("c.db")), a);

        // Standard input and output work too.
        r = zirkoDb({"dump", "-"}, a);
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
        // Fills the 15 bytes above up to the full 50 with 35 more: 1, 8, 15 and so on up to 239,
        // so each value still fits in one byte.
        for (int b = 1; text.size() < ChannelRecord::kMaxTextBytes; b += 7)
            text += char(b);
        QByteArray rec = record({"u"});
        rec[ChannelRecord::offset(ChannelRecord::genre)] = char(text.size());
        // Replacing 50 bytes by 50 keeps the record's size, so the offsets of the fields behind it
        // stay right.
        rec.replace(ChannelRecord::offset(ChannelRecord::genre) + 1, text.size(), text);
        rec[ChannelRecord::offset(ChannelRecord::location)] = char(255);
        rec.replace(ChannelRecord::offset(ChannelRecord::location) + 1, 50, QByteArray(50, 'L'));
        // Three bytes are too few for another record; they are the leftover the warning below
        // counts.
        QVERIFY(writeFile(path("odd.db"), rec + "xyz"));

        Run r = zirkoDb({"dump", path("odd.db"), "-o", path("odd.csv")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("field location: length byte 255, read as 50"), r.err.constData());
        QVERIFY2(r.err.contains("ignoring 3 bytes"), r.err.constData());
        r = zirkoDb({"build", path("odd.csv"), "-o", path("odd2.db")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray back = readFile(path("odd2.db"));
        QCOMPARE(back.size(), ChannelRecord::kBytes);
        QCOMPARE(back.mid(ChannelRecord::offset(ChannelRecord::genre) + 1, text.size()), text);
        QCOMPARE(fieldAt(back, 0, ChannelRecord::location), QString(50, QLatin1Char('L')));
    }

    void fromPlaylist()
    {
        // Three entries, each with less information than the one before: attributes including a
        // quoted comma, then a title with its group on a line of its own, then a bare address.
        const QByteArray m3u =
            "#EXTM3U\n"
            "#EXTINF:-1 tvg-chno=\"7\" group-title=\"News, World\" url_www=\"news.test\",News 24\n"
            "http://s.test/news.m3u8\n"
            "#EXTINF:-1,Rock FM\n"
            "#EXTGRP:Rock\n"
            "http://s.test/rock.mp3\n"
            "http://s.test/bare.mp3\n";
        QVERIFY(writeFile(path("list.m3u8"), m3u));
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
        // This entry has no tvg-chno, so its channel is its place in the list, counted from 1.
        QCOMPARE(fieldAt(db, 1, ChannelRecord::channel), QStringLiteral("2"));
        QCOMPARE(fieldAt(db, 2, ChannelRecord::station_name), QString());
        // The group "Rock" belongs to the entry before and must not carry over to this one.
        QCOMPARE(fieldAt(db, 2, ChannelRecord::genre), QString());
    }

    // Refused inputs name the line and the field, exit with 1 and leave a list
    // already at the output path as it was.
    void refusals_data()
    {
        // The values streamed in below must have exactly these types. Qt Test turns a plain
        // literal into a QString, which suits the name; the byte columns need a QByteArray, hence
        // the explicit ones.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("message");
        const QByteArray long51(51, 'x');
        QTest::newRow("51 bytes") << "url_stream,genre\nhttp://a,Pop\n\nhttp://b," + long51 + "\n"
                                  << "in.csv" << QByteArray("line 4, field genre: 51 bytes, more than 50");
        QTest::newRow("no Windows-1252 byte")
            << QByteArray("url_stream,station_name\nhttp://a,\xE6\x97\xA5\xE6\x9C\xAC\n") << "in.csv"
            << QByteArray("line 2, field station_name: character U+65E5 has no Windows-1252 byte");
        // In a QString this character is a surrogate pair; the message has to name the one code
        // point, not its halves.
        QTest::newRow("outside the BMP")
            << QByteArray("url_stream,station_name\nhttp://a,\xF0\x9F\x8E\xB5\n") << "in.csv"
            << QByteArray("line 2, field station_name: character U+1F3B5");
        QTest::newRow("line of a quoted line break") << "url_stream,genre\n\"a\nb\"," + long51 + "\n"
                                                     << "in.csv" << QByteArray("line 2, field genre");
        QTest::newRow("unknown field") << QByteArray("url_stream,colour\na,b\n") << "in.csv"
                                       << QByteArray("line 1: unknown field \"colour\"");
        QTest::newRow("field twice") << QByteArray("genre,genre\na,b\n") << "in.csv"
                                     << QByteArray("line 1, field genre: named twice");
        QTest::newRow("wrong count") << QByteArray("url_stream,genre\na,b,c\n") << "in.csv"
                                     << QByteArray("line 2: 3 values, but the header names 2 columns");
        QTest::newRow("open quote") << QByteArray("url_stream\n\"abc\n") << "in.csv"
                                    << QByteArray("line 2: quoted value not closed");
        QTest::newRow("not UTF-8") << QByteArray("url_stream\nCaf\xE9\n") << "in.csv"
                                   << QByteArray("not UTF-8");
        QTest::newRow("long playlist title")
            << "#EXTM3U\n#EXTINF:-1," + long51 + "\nhttp://a\n"
            << "in.m3u" << QByteArray("line 2, field station_name: 51 bytes");
        QTest::newRow("long playlist URL") << "#EXTM3U\n#EXTINF:-1,t\nhttp://" + long51 + "\n"
                                           << "in.m3u" << QByteArray("line 3, field url_stream");
    }
    void refusals()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, name);
        QFETCH(QByteArray, message);
        QVERIFY(writeFile(path(name), input));
        // A valid list is put at the output path first, so the last check can tell an untouched
        // file from one emptied or half written.
        const QByteArray good = record({"http://good"});
        QVERIFY(writeFile(path("kept.db"), good));
        const Run r = zirkoDb({"build", path(name), "-o", path("kept.db")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), r.err.constData());
        QCOMPARE(readFile(path("kept.db")), good);
    }

    void truncateCutsLongTexts()
    {
        // 55 letters, an é and four more make 60 characters, which is 60 bytes in a record but 61
        // in the CSV's UTF-8. The expected text is the first 50 letters, so the é falls behind the
        // cut.
        const QString long60 = QString(55, QLatin1Char('a')) + QStringLiteral("\u00e9bcde");
        QVERIFY(writeFile(path("long.csv"), "url_stream,genre\nhttp://a," + long60.toUtf8() + "\n"));
        const Run r = zirkoDb({"build", "--truncate", path("long.csv"), "-o", path("long.db")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(fieldAt(readFile(path("long.db")), 0, ChannelRecord::genre), long60.left(50));
        // Characters without a byte are refused even then.
        QVERIFY(writeFile(path("cjk.csv"), "url_stream\n\xE6\x97\xA5\n"));
        QCOMPARE(zirkoDb({"build", "--truncate", path("cjk.csv"), "-o", path("cjk.db")}).exitCode, 1);
        // A refused build must not create the output file either.
        QVERIFY(!QFile::exists(path("cjk.db")));
    }

    // The demo lists build for every address the demo server can have
    // (127.0.0.1 and a port), the longest included.
    void demoListsBuild_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("radio") << "radio";
        QTest::newRow("tv") << "tv";
        QTest::newRow("webcam") << "webcam";
    }
    void demoListsBuild()
    {
        QFETCH(QString, kind);
        const QString source = QStringLiteral(DEMO_LISTS_DIR "/") + kind + ".csv";
        QFile f(source);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(source));
        QByteArray csv = f.readAll();
        // With this host the common start of the stream addresses takes 31 of the 50 bytes and
        // leaves 19 for the rest. The build runs without --truncate, so a longer address in a demo
        // list fails the test.
        csv.replace("{HOST}", "127.0.0.1:65535");
        QVERIFY(writeFile(path("demo.csv"), csv));
        const Run r = zirkoDb({"build", path("demo.csv"), "-o", path("demo.db")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray db = readFile(path("demo.db"));
        // The lower bound also keeps the loop below from passing on an empty file.
        QVERIFY(db.size() >= 20 * ChannelRecord::kBytes);
        QCOMPARE(db.size() % ChannelRecord::kBytes, 0);
        for (int i = 0; i < db.size() / ChannelRecord::kBytes; ++i)
            QVERIFY(fieldAt(db, i, ChannelRecord::url_stream).startsWith("http://127.0.0.1:65535/streams/"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        // None of these rows writes its input file, so what is tested is the arguments alone.
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{"make"};
        QTest::newRow("build without output") << QStringList{"build", "x.csv"};
        QTest::newRow("unknown option") << QStringList{"build", "--fast", "x.csv", "-o", "y.db"};
        QTest::newRow("set without field") << QStringList{"build", "--set", "colour=red", "x.csv", "-o", "y"};
        QTest::newRow("dump without input") << QStringList{"dump"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Run r = zirkoDb(args);
        // Code 2 tells a wrong call apart from a refused input, which gives 1.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains("usage:"));
    }
};

ZIRKO_TEST_MAIN(TestZirkoDb)
#include "tst_zirkodb.moc"
