// The title history on real files: newest first, its limit, a title the
// stream repeats kept once, damaged files moved aside and never overwritten
// unread.

#include "core/titlehistory.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Runs TitleHistory against files in temporary folders: titles are noted at set times, and the
// list is compared in memory and again through a second object that reads the same path. That
// second read is what shows that noteTitle() has saved by the time it returns. Other tests write
// the file themselves first, full, too long or damaged, and check what loading makes of it and
// whether noting still works afterwards. Times are counted from this fixed UTC moment, so results
// do not depend on the clock or the time zone.
const QDateTime kT0 = QDateTime(QDate(2027, 1, 3), QTime(16, 40), Qt::UTC);

// Keeps the order of the entries, so a test can compare order and content at once.
QStringList titles(const QList<TitleHistory::Entry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.title;
    return out;
}

} // namespace

class TestTitleHistory : public QObject
{
    Q_OBJECT

private slots:
    // Most of these make a temporary folder of their own, and menuText() needs no file, so none
    // depends on another having run.
    void orderAndRoundTrip();
    void repeatedTitleKeptOnce();
    void limit();
    void damagedFile_data();
    void damagedFile();
    void unreadableFileNeverWritten();
    void menuText();
};

void TestTitleHistory::orderAndRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.json"));
    {
        // This object is gone before the file is read again, so the entries below can come only
        // from the file.
        TitleHistory history(path);
        QCOMPARE(history.loaded(), StoreFile::Loaded::NoFile);
        QVERIFY(history.noteTitle(QStringLiteral("Radio A"), QStringLiteral("First"), kT0));
        // Blanks at both ends are dropped before the title is stored: it comes back as "Second".
        QVERIFY(history.noteTitle(QStringLiteral("Radio A"), QStringLiteral("  Second "), kT0.addSecs(60)));
        // Quotes, letters beyond ASCII and markup must come back as they were given, neither
        // escaped nor decoded.
        QVERIFY(history.noteTitle(QString::fromUtf8("Ünï \"B\""), QStringLiteral("<b>&amp;</b>"),
                                  kT0.addSecs(120)));
        // True does not mean that an entry was added, only that nothing failed; the list still has
        // three.
        QVERIFY(
            history.noteTitle(QStringLiteral("Radio A"), QString(), kT0.addSecs(180))); // no title: nothing
    }
    TitleHistory again(path);
    QCOMPARE(again.loaded(), StoreFile::Loaded::Read);
    QCOMPARE(titles(again.entries()), (QStringList{"<b>&amp;</b>", "Second", "First"}));
    QCOMPARE(again.entries().first().station, QString::fromUtf8("Ünï \"B\""));
    QCOMPARE(again.entries().last().time, kT0);
}

void TestTitleHistory::repeatedTitleKeptOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.json"));
    TitleHistory history(path);
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    history.noteTitle(a, QStringLiteral("Song"), kT0);
    // A title is compared with the last one of the same station, not with the newest entry. So
    // "Song" on A is dropped here and again at 45 seconds, although B's "Other" came between,
    // while "Song" on B at 60 seconds is new for B.
    history.noteTitle(a, QStringLiteral("Song"), kT0.addSecs(15));  // the stream says it again
    history.noteTitle(b, QStringLiteral("Other"), kT0.addSecs(30)); // another station between
    history.noteTitle(a, QStringLiteral("Song"), kT0.addSecs(45));  // back on A, same song
    history.noteTitle(b, QStringLiteral("Song"), kT0.addSecs(60));  // the same title elsewhere counts
    QCOMPARE(titles(history.entries()), (QStringList{"Song", "Other", "Song"}));
    // The entry that stays is the first one, with its own time; a repeat does not move it forward.
    QCOMPARE(history.entries().last().time, kT0);
    QCOMPARE(TitleHistory(path).entries(), history.entries());
}

void TestTitleHistory::limit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.json"));
    // A full history, written as the program writes it, then 20 titles more:
    // the oldest go.
    QList<TitleHistory::Entry> full;
    // Counts down because the list is newest first: the highest number is at the front and "0" at
    // the end.
    for (int i = TitleHistory::kLimit - 1; i >= 0; --i)
        full.append({kT0.addSecs(i), QStringLiteral("S"), QString::number(i)});
    QVERIFY(writeFile(path, TitleHistory::serialize(full)));
    TitleHistory history(path);
    QCOMPARE(history.entries(), full);
    // The 20 new titles push out "0" to "19", so "20" is the oldest left and kLimit + 19 the
    // newest.
    for (int i = TitleHistory::kLimit; i < TitleHistory::kLimit + 20; ++i)
        history.noteTitle(QStringLiteral("S"), QString::number(i), kT0.addSecs(i));
    QCOMPARE(history.entries().size(), TitleHistory::kLimit);
    QCOMPARE(history.entries().first().title, QString::number(TitleHistory::kLimit + 19));
    QCOMPARE(history.entries().last().title, QStringLiteral("20"));
    QCOMPARE(TitleHistory(path).entries(), history.entries());

    // A file written with more (by hand, by a later version's limit) is cut
    // to the newest on reading; a hostile stream's endless title is cut.
    QList<TitleHistory::Entry> many = history.entries();
    // One entry over the limit, at the front but with the earliest time. It stays first after
    // reading, so the order is that of the file and is not sorted by time.
    many.prepend({kT0, QStringLiteral("S"), QStringLiteral("newest")});
    QVERIFY(writeFile(path, TitleHistory::serialize(many)));
    TitleHistory again(path);
    QCOMPARE(again.entries().size(), TitleHistory::kLimit);
    QCOMPARE(again.entries().first().title, QStringLiteral("newest"));
    // The title is shortened to kMaxText and kept, not refused.
    again.noteTitle(QStringLiteral("S"), QString(100000, QLatin1Char('x')), kT0);
    QCOMPARE(again.entries().first().title.size(), TitleHistory::kMaxText);
}

void TestTitleHistory::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("damaged");
    const QByteArray good = R"({"time":"2027-01-03T16:40:00Z","station":"S","title":"T"})";
    // Puts a list into an otherwise good file, so that a row's fault lies in the list alone.
    auto file = [](const QByteArray &list) { return R"({"version":1,"titles":)" + list + "}"; };

    // A file with nothing in it counts as read, with no titles, and is not moved aside.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("blanks") << QByteArray(" \n") << false;
    QTest::newRow("good") << file("[" + good + "]") << false;
    // Names the program does not know are passed over, but a version it does not know makes the
    // file count as damaged.
    QTest::newRow("unknown names") << QByteArray(R"({"version":1,"colour":1,"titles":[)" + good + "]}")
                                   << false;
    QTest::newRow("not JSON") << QByteArray(R"({"version":1,"titles":[)") << true;
    QTest::newRow("newer version") << QByteArray(R"({"version":2,"titles":[]})") << true;
    QTest::newRow("a list") << QByteArray("[]") << true;
    QTest::newRow("titles an object") << file("{}") << true;
    QTest::newRow("entry a text") << file(R"(["T"])") << true;
    QTest::newRow("no time") << file(R"([{"title":"T"}])") << true;
    QTest::newRow("bad time") << file(R"([{"time":"yesterday","title":"T"}])") << true;
    QTest::newRow("empty title") << file(R"([{"time":"2027-01-03T16:40:00Z","title":""}])") << true;
    QTest::newRow("station a number")
        << file(R"([{"time":"2027-01-03T16:40:00Z","title":"T","station":1}])") << true;
    // One bad entry condemns the whole file: the good title before it is not shown, but stays in
    // the file moved aside.
    QTest::newRow("bad after good") << file("[" + good + R"(,{"title":5}])") << true;
    // This is good JSON: the list is closed early and the filler is an unknown name, which is
    // allowed. Only the size is wrong.
    QTest::newRow("too large") << file("[" + good + R"(],"pad":")" +
                                       QByteArray(TitleHistory::kMaxFileSize, 'x') + "\"")
                               << true;
}

void TestTitleHistory::damagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.json"));
    const QString bad = path + QStringLiteral(".bad");
    writeFile(path, bytes);

    TitleHistory history(path);
    if (damaged) {
        QCOMPARE(history.loaded(), StoreFile::Loaded::MovedAside);
        QVERIFY(history.entries().isEmpty());
        QVERIFY2(history.errorString().contains(QStringLiteral("titles.json.bad")),
                 qPrintable(history.errorString()));
        // The moved file must hold the same bytes as before, so nothing the user had is lost.
        QCOMPARE(readAll(bad), bytes);
    } else {
        QCOMPARE(history.loaded(), StoreFile::Loaded::Read);
        QVERIFY(!QFileInfo::exists(bad));
    }
    // Noting works after both outcomes. After damage the old file is out of the way, so a new one
    // is written at its path.
    QVERIFY(history.noteTitle(QStringLiteral("S"), QStringLiteral("new"), kT0.addDays(1)));
    QCOMPARE(TitleHistory(path).entries().first().title, QStringLiteral("new"));
    // Checked again, since the save just made must not touch the file set aside.
    if (damaged)
        QCOMPARE(readAll(bad), bytes);
}

// A folder where the file should be: reported, never removed or replaced.
void TestTitleHistory::unreadableFileNeverWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.json"));
    // The folder has something in it, so the check at the end would also notice if it had been
    // emptied or replaced.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    TitleHistory history(path);
    QCOMPARE(history.loaded(), StoreFile::Loaded::Failed);
    // False means not saved. The title is still in the list, as the next check shows.
    QVERIFY(!history.noteTitle(QStringLiteral("S"), QStringLiteral("T"), kT0));
    QCOMPARE(history.entries().size(), 1); // kept for this run
    QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

void TestTitleHistory::menuText()
{
    // Given as local time and passed in as UTC, so menuText() has to turn it back; 07:05 is then
    // right in whatever time zone the test runs.
    const QDateTime local(QDate(2027, 1, 3), QTime(7, 5), Qt::LocalTime);
    QCOMPARE(TitleHistory::menuText({local.toUTC(), QStringLiteral("Radio A"), QStringLiteral("Song")}),
             QStringLiteral("07:05 Song - Radio A"));
    // Without a station the " - " is left out too.
    QCOMPARE(TitleHistory::menuText({local.toUTC(), QString(), QStringLiteral("Song")}),
             QStringLiteral("07:05 Song"));
}

ZIRKO_TEST_MAIN(TestTitleHistory)
#include "tst_titlehistory.moc"
