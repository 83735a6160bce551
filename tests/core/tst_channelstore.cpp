// The channel store on real files: hostile files are moved aside and never
// overwritten unread, the favourites keep the user's order, the recent list
// its limit, and the next/previous favourite wraps around.

#include "core/channelstore.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Puts id at the end of each text field, so two ids differ in all of them and streams() can get
// the id back from the stream. An id must hold no slash for that.
Channel channel(const QString &id, ChannelKind kind = ChannelKind::Radio)
{
    return Channel{QStringLiteral("http://streams.example/") + id,
                   QStringLiteral("http://info.example/") + id,
                   QStringLiteral("Channel ") + id,
                   QStringLiteral("http://site.example/") + id,
                   QStringLiteral("Station ") + id,
                   kind};
}

QStringList streams(const QList<Channel> &channels)
{
    QStringList out;
    for (const Channel &c : channels)
        out << c.stream.section(QLatin1Char('/'), -1);
    return out;
}

// One channel entry of the file with one field replaced (a JSON fragment).
QByteArray entry(const QByteArray &field = QByteArray())
{
    // The object is left open, so that a field can follow before the closing brace:
    // entry("\"station\":5") ends in "kind":"tv","station":5}.
    QByteArray e = R"({"stream":"http://a.example/s","name":"A","kind":"tv")";
    if (!field.isEmpty())
        e += "," + field;
    return e + "}";
}

// Both arguments are pasted in as raw JSON, so a row can put an object or a text where a list
// belongs.
QByteArray file(const QByteArray &favourites, const QByteArray &recent = "[]")
{
    return R"({"version":1,"favourites":)" + favourites + R"(,"recent":)" + recent + "}";
}

} // namespace

// Every store that touches the disk gets a temporary folder of its own, and a second store on the
// same path shows what really reached the file. The bool that a change returns tells whether the
// file is in order, not whether a list changed: removing a channel that is no favourite returns
// true, while a change that could not be written returns false.
class TestChannelStore : public QObject
{
    Q_OBJECT

private slots:
    void hostileFile_data();
    void hostileFile();
    void roundTrip();
    void readmeExample();
    void fileInTheWay();
    void damagedFileThatCannotMove();
    void unwritableFolder();
    void favouritesKeepOrder();
    void stepThroughFavourites_data();
    void stepThroughFavourites();
    void recentLimitAndOrder();
    void readingTrimsRecentAndDuplicates();
    void notStreamsPassedOver();
    void alarmKeptAcrossARestart();
};

void TestChannelStore::hostileFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // True where the store must move the file aside and start empty; false where it must load it
    // without an error.
    QTest::addColumn<bool>("damaged");

    // A file with nothing in it, or blanks alone, is not damage: there is no content to save.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("blanks") << QByteArray(" \n\t\n") << false;
    QTest::newRow("version alone") << QByteArray(R"({"version":1})") << false;
    // Unknown names are passed over both at the top and inside a channel. This is the one sound
    // row that brings a favourite with it.
    QTest::newRow("unknown names") << QByteArray(R"({"version":1,"colour":"red","favourites":[)" +
                                                 entry("\"x\":[1]") + "]}")
                                   << false;
    QTest::newRow("not JSON") << QByteArray(R"({"version":1,"favourites":[)") << true;
    // The length is given because the bytes begin with a zero, where a plain C string would end.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{\x01", 5) << true;
    QTest::newRow("a list") << QByteArray("[]") << true;
    QTest::newRow("a number") << QByteArray("1") << true;
    // The version must be there and be the number 1: without it, with 2 or with the text "1", the
    // file is refused, even if the lists could be read.
    QTest::newRow("no version") << QByteArray(R"({"favourites":[]})") << true;
    QTest::newRow("newer version") << QByteArray(R"({"version":2,"favourites":[]})") << true;
    QTest::newRow("version a text") << QByteArray(R"({"version":"1"})") << true;
    QTest::newRow("favourites an object") << file("{}") << true;
    QTest::newRow("recent a text") << file("[]", "\"x\"") << true;
    QTest::newRow("channel a text") << file(R"(["http://a.example/s"])") << true;
    QTest::newRow("name a number") << file("[" + entry(R"("station":5)") + "]") << true;
    QTest::newRow("name null") << file("[" + entry(R"("website":null)") + "]") << true;
    QTest::newRow("unknown kind") << file(R"([{"stream":"http://a.example/s","kind":"podcast"}])") << true;
    QTest::newRow("kind a number") << file(R"([{"stream":"http://a.example/s","kind":1}])") << true;
    QTest::newRow("no stream") << file(R"([{"name":"A"}])") << true;
    QTest::newRow("empty stream") << file(R"([{"stream":""}])") << true;
    // Well-formed JSON is not enough: a local file or a text that looks like a command-line option
    // is refused as a stream, and the whole file with it.
    QTest::newRow("stream a file") << file(R"([{"stream":"file:///etc/passwd"}])") << true;
    QTest::newRow("stream an option") << file(R"([{"stream":"--script=x"}])") << true;
    // The favourites are sound here and the recent list is not. One bad entry condemns the file,
    // and hostileFile() checks that no favourites are taken from it.
    QTest::newRow("bad entry after good ones") << file("[" + entry() + "]", R"([{"stream":5}])") << true;
    // Left open after the alarm's name; each row adds the value and the last brace.
    const QByteArray withAlarm = R"({"version":1,"alarm":)";
    QTest::newRow("alarm") << withAlarm + R"({"time":"07:30","channel":)" + entry() + "}}" << false;
    QTest::newRow("alarm a text") << withAlarm + R"("07:30"})" << true;
    QTest::newRow("alarm time a number") << withAlarm + R"({"time":730,"channel":)" + entry() + "}}" << true;
    // A text of the right shape still has to be a real time of day.
    QTest::newRow("alarm at 25:00") << withAlarm + R"({"time":"25:00","channel":)" + entry() + "}}" << true;
    QTest::newRow("alarm without channel") << withAlarm + R"({"time":"07:30"}})" << true;
    QTest::newRow("alarm on a file") << withAlarm + R"({"time":"07:30","channel":{"stream":"file:///x"}}})"
                                     << true;
    // The padding alone is as long as the limit, so the text around it takes the file over. It
    // would otherwise be sound JSON with an unknown name, so the size is what condemns it.
    QTest::newRow("too large") << QByteArray(R"({"version":1,"pad":")" +
                                             QByteArray(ChannelStore::kMaxFileSize, 'x') + "\"}")
                               << true;
}

void TestChannelStore::hostileFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.json"));
    const QString bad = path + QStringLiteral(".bad");
    writeFile(path, bytes);
    // An older .bad file is already there, so the move has to replace it, and a sound file has to
    // leave it alone.
    writeFile(bad, "an older damaged file");

    ChannelStore store(path);
    QCOMPARE(store.recent().size(), 0);
    if (damaged) {
        QCOMPARE(store.loaded(), ChannelStore::Loaded::MovedAside);
        QVERIFY(store.favourites().isEmpty());
        QVERIFY2(store.errorString().contains(QStringLiteral("channels.json.bad")),
                 qPrintable(store.errorString()));
        QVERIFY(!QFileInfo::exists(path));
        // The damaged bytes are kept unchanged under the new name, for the user to recover.
        QCOMPARE(readAll(bad), bytes);
    } else {
        QVERIFY(store.loaded() != ChannelStore::Loaded::MovedAside);
        QVERIFY2(store.errorString().isEmpty(), qPrintable(store.errorString()));
        QCOMPARE(readAll(bad), QByteArray("an older damaged file"));
    }

    // The store works on: the first change writes a sound file.
    QVERIFY(store.addFavourite(channel("new")));
    // Read back by a fresh store. The last favourite is looked at because the row with unknown
    // names already had one, giving "s", "new".
    QCOMPARE(streams(ChannelStore(path).favourites()).last(), QStringLiteral("new"));
    // Writing the new file must not disturb the copy just set aside.
    if (damaged)
        QCOMPARE(readAll(bad), bytes);
}

void TestChannelStore::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.json"));
    // Fields that a careless writer would break: quotes, a backslash, a line break, a
    // text-direction mark, letters beyond ASCII, and empty texts.
    Channel odd{QStringLiteral("mms://m.example/a b?x=1&y=\"2\""),
                QString(),
                QString::fromUtf8("Ünïcode \u202e\n\"quoted\""),
                QString(),
                QStringLiteral("\\"),
                ChannelKind::Webcam};
    {
        // The block ends this store before the file is read again, as a restart would.
        ChannelStore store(path);
        QCOMPARE(store.loaded(), ChannelStore::Loaded::NoFile);
        QVERIFY(store.addFavourite(channel("a", ChannelKind::Tv)));
        QVERIFY(store.addFavourite(odd));
        QVERIFY(store.noteOnAir(channel("r", ChannelKind::Webcam)));
    }
    ChannelStore again(path);
    QCOMPARE(again.loaded(), ChannelStore::Loaded::Channels);
    QCOMPARE(again.favourites(), (QList<Channel>{channel("a", ChannelKind::Tv), odd}));
    QCOMPARE(again.recent(), QList<Channel>{channel("r", ChannelKind::Webcam)});

    // The kind is written by its name, every field is there.
    const QJsonObject first =
        QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("favourites"))[0].toObject();
    QCOMPARE(first.value(QStringLiteral("kind")).toString(), QStringLiteral("tv"));
    // QJsonObject gives its keys sorted, so the expected list is alphabetical, not in the order of
    // writing.
    QCOMPARE(first.keys(), (QStringList{"infoPage", "kind", "name", "station", "stream", "website"}));
}

// The example in README.md is a file the store reads.
void TestChannelStore::readmeExample()
{
    // Found relative to the test's source, so the test does not depend on the folder it is run
    // from.
    const QByteArray readme = readAll(QFINDTESTDATA("../../README.md"));
    const qsizetype section = readme.indexOf("## Favourites and recent channels");
    QVERIFY2(section >= 0, "README.md has no section on channels.json");
    const qsizetype start = readme.indexOf("```json\n", section);
    // The opening fence is eight characters with its line break; the search for the closing one
    // starts after it, and so does the text handed to the parser.
    const qsizetype end = readme.indexOf("```\n", start + 8);
    QVERIFY(start > 0 && end > start);
    QString why;
    // parse() works on bytes without a file, returns nothing for a damaged text and puts the
    // reason in why.
    const auto lists = ChannelStore::parse(readme.mid(start + 8, end - start - 8), &why);
    QVERIFY2(lists, qPrintable(why));
    QVERIFY(!lists->favourites.isEmpty() && !lists->recent.isEmpty());
}

// A folder where the file should be: reported, never removed or replaced.
void TestChannelStore::fileInTheWay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.json"));
    // Makes channels.json itself a folder, with something in it so that a loss would be noticed.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    ChannelStore store(path);
    QCOMPARE(store.loaded(), ChannelStore::Loaded::Failed);
    QVERIFY2(store.errorString().startsWith(QStringLiteral("Cannot read ")), qPrintable(store.errorString()));
    QVERIFY(!store.addFavourite(channel("a")));
    QVERIFY(store.isFavourite(channel("a").stream)); // kept for this run
    QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
    // A folder is not a damaged file, so it is not moved aside either.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bad")));
}

// A damaged file that cannot be renamed stays as it is: nothing is written.
void TestChannelStore::damagedFileThatCannotMove()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.json"));
    writeFile(path, "{damaged");
    // A folder that is not empty holds the .bad name, so the rename onto it fails.
    QVERIFY(QDir().mkpath(path + QStringLiteral(".bad/full")));
    ChannelStore store(path);
    QCOMPARE(store.loaded(), ChannelStore::Loaded::Failed);
    QVERIFY2(store.errorString().contains(QStringLiteral("cannot be renamed")),
             qPrintable(store.errorString()));
    // After a failed load the store refuses to write, since writing would destroy the bytes it
    // could not save.
    QVERIFY(!store.noteOnAir(channel("a")));
    QCOMPARE(readAll(path), QByteArray("{damaged"));
}

void TestChannelStore::unwritableFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no such folder/channels.json"));
    ChannelStore store(path);
    // A missing folder looks like a first run, not a failure; the error comes with the first
    // write.
    QCOMPARE(store.loaded(), ChannelStore::Loaded::NoFile);
    // The write fails but the channel stays in memory, which is why "a" reaches the file together
    // with "b" further down.
    QVERIFY(!store.addFavourite(channel("a")));
    QVERIFY2(store.errorString().startsWith(QStringLiteral("Cannot write ") + path),
             qPrintable(store.errorString()));
    // Once the folder is there, the next change writes both.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(store.addFavourite(channel("b")));
    // A write that succeeds clears the earlier error.
    QVERIFY(store.errorString().isEmpty());
    QCOMPARE(streams(ChannelStore(path).favourites()), (QStringList{"a", "b"}));
}

void TestChannelStore::favouritesKeepOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.json"));
    ChannelStore store(path);
    for (const char *id : {"a", "b", "c", "d"})
        QVERIFY(store.addFavourite(channel(id)));
    Channel renamed = channel("b");
    renamed.name = QStringLiteral("B anew");
    // The stream identifies a favourite: the same stream with a new name updates the entry and
    // does not append one.
    QVERIFY(store.addFavourite(renamed)); // replaced in its place
    QCOMPARE(streams(store.favourites()), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(store.favourites()[1].name, QStringLiteral("B anew"));

    // From a, b, c, d: c up gives a, c, b, d, then a down gives c, a, b, d. The next two moves
    // would leave the list, so they change nothing and still return true.
    QVERIFY(store.moveFavourite(channel("c").stream, -1));
    QVERIFY(store.moveFavourite(channel("a").stream, +1));
    QVERIFY(store.moveFavourite(channel("d").stream, +1)); // at the end: stays
    QVERIFY(store.moveFavourite(channel("c").stream, -1)); // at the top: stays
    QCOMPARE(streams(store.favourites()), (QStringList{"c", "a", "b", "d"}));

    QVERIFY(store.removeFavourite(channel("b").stream));
    // Removing what is not there counts as done.
    QVERIFY(store.removeFavourite(QStringLiteral("http://not.a.favourite/")));
    QVERIFY(!store.isFavourite(channel("b").stream));
    QVERIFY(store.isFavourite(channel("a").stream));
    QCOMPARE(streams(ChannelStore(path).favourites()), (QStringList{"c", "a", "d"}));

    // A toggle removes a favourite, and appends a channel that is none.
    QVERIFY(store.toggleFavourite(channel("a")));
    // Switched off and on again, a channel loses its old place: c, a, d becomes c, d and then c,
    // d, a.
    QVERIFY(!store.isFavourite(channel("a").stream));
    QVERIFY(store.toggleFavourite(channel("a")));
    QCOMPARE(streams(ChannelStore(path).favourites()), (QStringList{"c", "d", "a"}));
}

void TestChannelStore::stepThroughFavourites_data()
{
    QTest::addColumn<QStringList>("favourites");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");

    const QStringList abc{"a", "b", "c"};
    QTest::newRow("middle") << abc << "b"
                            << "c"
                            << "a";
    QTest::newRow("first wraps back") << abc << "a"
                                      << "b"
                                      << "c";
    QTest::newRow("last wraps on") << abc << "c"
                                   << "a"
                                   << "b";
    // With no place to step from, both directions start at the first favourite, and previous does
    // not go to the last.
    QTest::newRow("not a favourite") << abc << "x"
                                     << "a"
                                     << "a";
    QTest::newRow("nothing on air") << abc << ""
                                    << "a"
                                    << "a";
    // The wrap leads back to the same channel, not to none.
    QTest::newRow("one favourite") << QStringList{"a"} << "a"
                                   << "a"
                                   << "a";
    // An empty id stands for no result.
    QTest::newRow("no favourites") << QStringList() << "a"
                                   << ""
                                   << "";
}

void TestChannelStore::stepThroughFavourites()
{
    QFETCH(QStringList, favourites);
    QFETCH(QString, from);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    QTemporaryDir dir;
    ChannelStore store(dir.filePath(QStringLiteral("channels.json")));
    for (const QString &id : favourites)
        store.addFavourite(channel(id));
    // Nothing on air is an empty stream; channel("") would give an address without an id instead.
    const QString stream = from.isEmpty() ? QString() : channel(from).stream;
    // Turns the optional result into a short id, or an empty text when there is none, to match the
    // table's columns.
    const auto idOf = [](const std::optional<Channel> &c) { return c ? streams({*c}).first() : QString(); };
    QCOMPARE(idOf(store.nextFavourite(stream)), next);
    QCOMPARE(idOf(store.previousFavourite(stream)), previous);
    // Without a favourite there is no value to look into, hence the condition.
    if (!next.isEmpty())
        QCOMPARE(*store.nextFavourite(stream), channel(next)); // the whole channel
}

void TestChannelStore::recentLimitAndOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.json"));
    ChannelStore store(path);
    QVERIFY(!store.mostRecent());
    for (int i = 1; i <= 12; ++i)
        QVERIFY(store.noteOnAir(channel(QString::number(i))));
    // The newest comes first and ten are kept, so of the twelve noted, 1 and 2 have dropped off
    // the end.
    QCOMPARE(streams(store.recent()), (QStringList{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));

    // Back on air: to the top, once, with the fields it has now.
    Channel again = channel("7", ChannelKind::Tv);
    QVERIFY(store.noteOnAir(again));
    // Noted twice on purpose: once from the middle of the list, once when already at the top.
    // Neither may add a second entry or push out another channel.
    QVERIFY(store.noteOnAir(again));
    QCOMPARE(streams(store.recent()), (QStringList{"7", "12", "11", "10", "9", "8", "6", "5", "4", "3"}));
    QCOMPARE(*store.mostRecent(), again);

    QVERIFY(store.noteOnAir(channel("13")));
    ChannelStore reread(path);
    // 13 goes on top, and 3, the oldest of the ten, drops out.
    QCOMPARE(streams(reread.recent()), (QStringList{"13", "7", "12", "11", "10", "9", "8", "6", "5", "4"}));
    // The kind changed to Tv must have replaced the old one in the file too.
    QCOMPARE(reread.recent()[1], again);
}

// A file with a stream twice and too many recent channels is sound: it is
// read as the store would have written it.
void TestChannelStore::readingTrimsRecentAndDuplicates()
{
    QByteArray recent = "[";
    // Fourteen entries with nothing but a stream, which also shows that the other fields may be
    // left out.
    for (int i = 1; i <= 14; ++i)
        recent += (i > 1 ? "," : "") + QByteArray(R"({"stream":"http://streams.example/)") +
                  QByteArray::number(i) + "\"}";
    recent += "]";
    const QByteArray favourites =
        R"([{"stream":"http://streams.example/f"},{"stream":"http://streams.example/f",)"
        R"("name":"second"}])";
    QString why;
    const auto lists = ChannelStore::parse(file(favourites, recent), &why);
    QVERIFY2(lists, qPrintable(why));
    QCOMPARE(streams(lists->favourites), QStringList{"f"});
    // The first of two equal streams wins when reading, so the name "second" is not taken over.
    // This differs from addFavourite(), where the later one replaces the fields.
    QCOMPARE(lists->favourites[0].name, QString());
    // A channel without a kind is read as radio.
    QCOMPARE(lists->favourites[0].kind, ChannelKind::Radio);
    // The file lists the newest first, so the first ten stay and 11 to 14 are dropped.
    QCOMPARE(streams(lists->recent), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

// Only what the player could play goes into the file.
void TestChannelStore::notStreamsPassedOver()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.json"));
    ChannelStore store(path);
    for (const QString &stream : {QString(), QStringLiteral("file:///etc/passwd"), QStringLiteral("-vo=x")}) {
        Channel c = channel("a");
        c.stream = stream;
        // True although nothing is added: passing a channel over is not a failed write.
        QVERIFY(store.addFavourite(c));
        QVERIFY(store.noteOnAir(c));
    }
    QVERIFY(store.favourites().isEmpty());
    QVERIFY(store.recent().isEmpty());
    // No change was made, so not even an empty file may appear.
    QVERIFY(!QFileInfo::exists(path));
}

// The alarm lives beside the lists and survives a restart; clearing it
// removes it from the file.
void TestChannelStore::alarmKeptAcrossARestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.json"));
    const ChannelStore::Alarm alarm{QTime(6, 45), channel("wake", ChannelKind::Tv)};
    {
        ChannelStore store(path);
        QVERIFY(!store.alarm());
        QVERIFY(store.addFavourite(channel("a")));
        QVERIFY(store.setAlarm(alarm));
        // Nothing to wake with: passed over.
        QVERIFY(store.setAlarm(ChannelStore::Alarm{QTime(), channel("x")}));
        // The first of these lacks a valid time, the second a stream. Both return true and leave
        // the 06:45 alarm in place, as the second store shows.
        QVERIFY(store.setAlarm(ChannelStore::Alarm{QTime(7, 0), Channel{}}));
    }
    ChannelStore again(path);
    QCOMPARE(again.loaded(), ChannelStore::Loaded::Channels);
    QVERIFY(again.alarm());
    QCOMPARE(*again.alarm(), alarm);
    // The alarm and the lists share one file, so writing the alarm must carry the favourites
    // along.
    QCOMPARE(streams(again.favourites()), QStringList{"a"});
    // Written with seconds, while the "alarm" row of hostileFile_data() shows that hours and
    // minutes alone are read too.
    QVERIFY(readAll(path).contains("\"time\": \"06:45:00\""));

    QVERIFY(again.setAlarm(std::nullopt));
    // A plain search will do, since no field of the one channel left contains that word.
    QVERIFY(!readAll(path).contains("alarm"));
    QVERIFY(!ChannelStore(path).alarm());
}

ZIRKO_TEST_MAIN(TestChannelStore)
#include "tst_channelstore.moc"
