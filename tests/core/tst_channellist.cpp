// The channel list file loader, the list model's ordering and its filter,
// without any window.

#include "core/channellist.h"
#include "support/listfixture.h"
#include "support/testmain.h"

#include <QCollator>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ListFixture;

namespace {

// Reads one column from top to bottom as the model shows it. With a filter set, hidden rows are
// missing from the result, and the order is the current sort order.
QStringList column(const ChannelListModel &m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.text(r, c);
    return out;
}

// A row of the filter tests: stream URL, channel, station name, genre,
// location, speed; the hidden columns hold words no filter may find.
QByteArray filterRow(const QString &stream, const QString &channelText, const QString &station,
                     const QString &genre, const QString &location, const QString &speed)
{
    // Every field starts as the word hidden, and only the six given ones are overwritten. A filter
    // for that word must therefore find nothing, which filter_data() checks.
    QStringList t;
    for (int f = 0; f < ChannelRecord::kFieldCount; ++f)
        t << QStringLiteral("hidden");
    t[ChannelRecord::url_stream] = stream;
    t[ChannelRecord::channel] = channelText;
    t[ChannelRecord::station_name] = station;
    t[ChannelRecord::genre] = genre;
    t[ChannelRecord::location] = location;
    t[ChannelRecord::speed] = speed;
    return record(t);
}

// Six rows, in stream order 1..6.
QByteArray filterRows()
{
    // The tests rely on these texts. The digit of the stream matches the one of the channel, so
    // filter() can tell whether a row kept its texts together. Café stands beside Cafe for
    // accents, and only three speeds carry kbps. The speeds are not in stream order, so a sort by
    // speed moves rows.
    return filterRow("http://1", "R1", QString::fromUtf8("Café Jazz"), "Jazz", "Paris", "128 kbps") +
           filterRow("http://2", "R2", "Cafe Noir", "Chanson", "Lyon", "64 kbps") +
           filterRow("http://3", "R3", "Blue Note", "Jazz", QString::fromUtf8("Zürich"), "96") +
           filterRow("http://4", "R4", "Nordic Sun", "Pop", QString::fromUtf8("TROMSØ"), "1000") +
           filterRow("http://5", "R5", QString::fromUtf8("ŒUVRE Radio"), "Classical", "Paris", "320 kbps") +
           filterRow("http://6", "R6", "Sun", "Rock", "Oslo", "32");
}

// One record for each address, with no other field given, for tests that look at nothing but the
// order of the first column.
QByteArray streams(const QStringList &urls)
{
    QByteArray bytes;
    for (const QString &u : urls)
        bytes += record({u});
    return bytes;
}

} // namespace

// Each test writes a small list file, loads it with LoadChannelList() into a model of its own and
// reads the rows back. The folder is shared by the whole class, so file names differ from test to
// test, and missing.db must not be written by any of them. Tests whose order matters set a locale
// first, so that the machine's own locale does not decide the result.
class TestChannelList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // When this fails, Qt Test skips the other tests, which would have nowhere to write.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Whole records only; the list already holding a row shows that loading
    // appends and that a file without records leaves the list as it was.
    void loadSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("rows");
        // A record is 663 bytes: 13 fields of 51 bytes each. 662 is thus one byte short, and 1327
        // is two records (1326) and one byte over. A rest that does not fill a record gives no
        // row.
        QTest::newRow("empty file") << 0 << 0;
        QTest::newRow("one byte short of a record") << 662 << 0;
        QTest::newRow("one record") << 663 << 1;
        QTest::newRow("two records and a byte") << 1327 << 2;
    }
    void loadSizes()
    {
        QFETCH(int, size);
        QFETCH(int, rows);
        QByteArray bytes = channel("a") + channel("b");
        // Brings the two records to exactly size bytes: it cuts them for 0, 662 and 663, and adds
        // a single x for 1327. The last argument allows the cutting; without it, a longer array
        // would stay whole.
        bytes = bytes.leftJustified(size, 'x', true);
        QVERIFY(writeFile(path("sizes.db"), bytes));
        QVERIFY(writeFile(path("first.db"), record({"http://0"})));

        ChannelListModel model;
        LoadChannelList(&model, path("first.db"));
        QCOMPARE(model.rowCount(), 1);
        LoadChannelList(&model, path("sizes.db"));
        QCOMPARE(model.rowCount(), 1 + rows);
        // Looks for the address anywhere, since the loaded rows are sorted in among the old one
        // and its row is not fixed.
        QVERIFY(column(model, 0).contains("http://0"));
        if (rows >= 1)
            QVERIFY(column(model, 0).contains("http://streams.test/a.mp3"));
    }

    void unreadableFilesLeaveListAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no file") << "missing.db";
        QTest::newRow("a folder at the path") << "folder.db";
    }
    void unreadableFilesLeaveListAlone()
    {
        QFETCH(QString, name);
        // Both data rows run this, and mkpath() also succeeds when the folder is already there.
        QVERIFY(QDir(m_dir.path()).mkpath("folder.db"));
        QVERIFY(writeFile(path("one.db"), channel("x")));
        ChannelListModel model;
        LoadChannelList(&model, path("one.db"));
        // Nothing is returned or thrown here to be checked; the list itself is the only evidence
        // that the load did nothing.
        LoadChannelList(&model, path(name));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.text(0, ChannelRecord::channel), QStringLiteral("ch-x"));
        // Still usable: a later load works.
        LoadChannelList(&model, path("one.db"));
        // Two rows, as the same file is loaded once more and its record is not taken for a
        // duplicate.
        QCOMPARE(model.rowCount(), 2);
    }

    // What a field's bytes show: the text of its length, nothing after it, and
    // never more than 50 characters, so a bad length byte cannot reach into the
    // next field.
    void fieldBytes_data()
    {
        QTest::addColumn<QByteArray>("fieldBytes"); // the 51 bytes of field 6
        QTest::addColumn<QString>("shown");
        const QByteArray fifty(50, 'F');
        // The first byte is the length, and the next 50 hold the text. With length 0, none of the
        // G bytes may show.
        QTest::newRow("length 0") << (QByteArray(1, '\0') + QByteArray(50, 'G')) << QString();
        QTest::newRow("length 50") << (QByteArray(1, char(50)) + fifty) << QString(fifty);
        // The literal is split because a hex escape takes every hex digit after it: written in one
        // piece, a, b and c would become part of the number. One length byte, three letters and 47
        // fill bytes make 51.
        QTest::newRow("bytes after the text") << (QByteArray("\x03"
                                                             "abc") +
                                                  QByteArray(47, 'Z'))
                                              << "abc";
        // Where char is signed, this byte reads as -1. It has to be taken as 255 and then cut to
        // 50, not treated as a negative or empty length.
        QTest::newRow("length 255") << (QByteArray(1, char(255)) + fifty) << QString(fifty);
        QTest::newRow("length 51") << (QByteArray(1, char(51)) + fifty) << QString(fifty);
        // The size 7 is given because the literal holds a zero byte, which would otherwise end it.
        // Length 6 covers that zero, so it belongs to the text. Byte 80 becomes the euro sign and
        // 9F becomes U+0178, while 81, which has no character in Windows-1252, stays U+0081. The
        // expected text gets its zero added separately, as fromUtf16() stops at one.
        QTest::newRow("Windows-1252 bytes")
            << (QByteArray("\x06\x80\xE9\x9F\x81\xFF\x00", 7) + QByteArray(44, '\0'))
            << QString::fromUtf16(u"\u20AC\u00E9\u0178\u0081\u00FF") + QChar(0);
    }
    void fieldBytes()
    {
        QFETCH(QByteArray, fieldBytes);
        QFETCH(QString, shown);
        // Checks the test data itself: a field of another size would shift all later fields, and
        // the test would fail for the wrong reason.
        QCOMPARE(fieldBytes.size(), ChannelRecord::kFieldBytes);
        QByteArray rec = record({"u", "", "", "", "", "n", "", "www", "station"});
        // Overwrites the whole channel field, length byte included, and leaves the rest of the
        // record in place.
        rec.replace(ChannelRecord::offset(ChannelRecord::channel), ChannelRecord::kFieldBytes, fieldBytes);
        QCOMPARE(rec.size(), ChannelRecord::kBytes);
        QVERIFY(writeFile(path("field.db"), rec));

        ChannelListModel model;
        LoadChannelList(&model, path("field.db"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.text(0, ChannelRecord::channel), shown);
        // The fields on both sides of the changed one must read as written, so neither a long
        // length nor odd bytes moved the reading position.
        QCOMPARE(model.text(0, ChannelRecord::url_net_info), QStringLiteral("n"));
        QCOMPARE(model.text(0, ChannelRecord::url_www), QStringLiteral("www"));
        QCOMPARE(model.text(0, ChannelRecord::station_name), QStringLiteral("station"));
        QCOMPARE(model.data(model.index(0, ChannelRecord::channel)).toString(), shown);
    }

    // The last field ends the record: a long length byte there stays inside it.
    void lastFieldStaysInRecord()
    {
        // Only 50 bytes follow the length byte of the last field. A length of 200 taken at its
        // word would run on into the record of b, so the text must end at 50 and the next row must
        // start where it should.
        QByteArray rec = channel("a");
        rec[ChannelRecord::offset(ChannelRecord::stream_format)] = char(200);
        QVERIFY(writeFile(path("last.db"), rec + channel("b")));
        ChannelListModel model;
        LoadChannelList(&model, path("last.db"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.text(0, ChannelRecord::stream_format).size(), 50);
        QCOMPARE(model.text(1, ChannelRecord::url_stream), QStringLiteral("http://streams.test/b.mp3"));
    }

    // Loads the same three records twice, with p1 to p4 filled in one file only, and expects the
    // other columns to match row for row. The records are not in order, so the check also covers
    // the sorting.
    void fieldsOneToFourChangeNothing()
    {
        QByteArray plain, filled;
        for (const char *tag : {"c", "a", "b"}) {
            const QByteArray r = channel(tag);
            plain += r;
            QByteArray f = r;
            // Four bytes replace four, a length of 3 and three letters, so the record keeps its
            // size. The letter z is no hex digit, so the literal needs no split.
            for (int k = ChannelRecord::p1; k <= ChannelRecord::p4; ++k)
                f.replace(ChannelRecord::offset(k), 4, "\x03zzz");
            filled += f;
        }
        QVERIFY(writeFile(path("plain.db"), plain));
        QVERIFY(writeFile(path("filled.db"), filled));
        ChannelListModel a, b;
        LoadChannelList(&a, path("plain.db"));
        LoadChannelList(&b, path("filled.db"));
        for (int c : {0, 5, 6, 7, 8, 9, 10, 11, 12})
            QCOMPARE(column(a, c), column(b, c));
        // Shows that the filling did arrive in the model. Without this, the columns above could
        // match simply because both files were alike.
        QCOMPARE(column(b, ChannelRecord::p1), QStringList({"zzz", "zzz", "zzz"}));
    }

    // After a load the list is fully sorted by its sort column, whatever the
    // file order; the model tells its views in one reset, not row by row.
    void sortedAfterLoad_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("b c a") << QStringList{"b", "c", "a"} << QStringList{"a", "b", "c"};
        QTest::newRow("a b c") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("c b a") << QStringList{"c", "b", "a"} << QStringList{"a", "b", "c"};
        // An empty address is still a row and comes first.
        QTest::newRow("empty url") << QStringList{"b", "", "a"} << QStringList{"", "a", "b"};
    }
    void sortedAfterLoad()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, shown);
        QVERIFY(writeFile(path("order.db"), streams(file)));
        ChannelListModel model;
        model.setLocale(QLocale::c());
        // Both spies are set up before the load, so they see everything it emits. The list is
        // empty here; a load into a list with rows emits rowsInserted instead, as
        // filterAppliesToLaterRows() checks.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        LoadChannelList(&model, path("order.db"));
        QCOMPARE(column(model, 0), shown);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserts.size(), 0);
    }

    // A column of names, twins among them, sorts as a stable sort by the
    // plain collator (by code units in the C locale): rows keep their texts,
    // and twins keep the order they had.
    void sortedLikeCollator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("English") << "en_US";
        QTest::newRow("German") << "de_DE";
        QTest::newRow("Czech") << "cs_CZ";
    }
    void sortedLikeCollator()
    {
        QFETCH(QString, locale);
        QStringList names{"Radio",   "radio",   "RADIO",  "Jazz FM", "jazz-fm", "Jazz.FM", "",   " Jazz",
                          "Café",    "Cafe",    "CAFE",   "Zürich",  "Zurich",  "Kraków",  "ch", "Chanson",
                          "#1 Hits", "(Radio)", "“Best”", "€uro",    "Œuvre",   "ß",       "ss", "Ålesund",
                          "Aalborg", "don't",   "dont",   "co-op",   "coop"};
        names += names; // twins
        QByteArray bytes;
        for (int i = 0; i < names.size(); ++i) {
            QStringList t(ChannelRecord::kFieldCount);
            // The number tells twins apart: Radio stands at u000 and again at u029, and a swap of
            // the two would show. It is padded to three digits so that the load, which sorts by
            // this column, leaves the rows in file order; without the padding, u10 would come
            // before u2 and twins could start out swapped.
            t[ChannelRecord::url_stream] = QStringLiteral("u%1").arg(i, 3, 10, QLatin1Char('0'));
            t[ChannelRecord::station_name] = names[i];
            bytes += record(t);
        }
        QVERIFY(writeFile(path("names.db"), bytes));
        ChannelListModel model;
        model.setLocale(QLocale(locale));
        LoadChannelList(&model, path("names.db"));
        // Runs on rows the load has already sorted by stream. Twins must keep that order, so this
        // sort has to be stable.
        model.sort(ChannelRecord::station_name);

        QCollator collator{QLocale(locale)};
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::vector<int> expected(size_t(names.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = int(i);
        // Works out the expected order on row numbers, without the model. In the C locale the
        // texts compare by code units, elsewhere by the collator.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return locale == QLatin1String("C") ? names[a] < names[b]
                                                : collator.compare(names[a], names[b]) < 0;
        });
        // Address and name are joined into one text, so a row that ended up with another row's
        // name fails as well as a wrong order.
        QStringList shown, wanted;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << model.text(r, ChannelRecord::url_stream) + ' ' +
                         model.text(r, ChannelRecord::station_name);
        for (int i : expected)
            wanted << QStringLiteral("u%1 ").arg(i, 3, 10, QLatin1Char('0')) + names[i];
        QCOMPARE(shown, wanted);
    }

    // Loading adds rows without looking for ones already there, and the old and new rows are
    // sorted as one list: twins stand together instead of b, c, a twice over.
    void loadingTwiceDoubles()
    {
        QVERIFY(writeFile(path("twice.db"), streams({"b", "c", "a"})));
        ChannelListModel model;
        model.setLocale(QLocale::c());
        LoadChannelList(&model, path("twice.db"));
        LoadChannelList(&model, path("twice.db"));
        QCOMPARE(column(model, 0), QStringList({"a", "a", "b", "b", "c", "c"}));
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    // A header click sorts ascending by that column, a second click the same
    // way again; rows keep their texts together and a persistent index (the
    // view's selection) follows its row.
    void sortByColumn()
    {
        QVERIFY(writeFile(path("speed.db"),
                          channel("a", "1000") + channel("b", "64") + channel("c", "128 kbps")));
        ChannelListModel model;
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        LoadChannelList(&model, path("speed.db"));
        QCOMPARE(model.sortColumn(), 0);
        // The rows are sorted by address at first, so row 2 is c. A persistent index is kept up to
        // date by the model, which a plain index is not.
        const QPersistentModelIndex selected = model.index(2, ChannelRecord::channel);
        QCOMPARE(selected.data().toString(), QStringLiteral("ch-c"));

        // Descending order is asked for and ascending order is expected. The values decide, not
        // the texts: 64, 128, 1000, where as text 1000 would come first.
        model.sort(ChannelRecord::speed, Qt::DescendingOrder);
        QCOMPARE(model.sortColumn(), int(ChannelRecord::speed));
        QCOMPARE(column(model, ChannelRecord::speed), QStringList({"64", "128 kbps", "1000"}));
        QCOMPARE(column(model, ChannelRecord::channel), QStringList({"ch-b", "ch-c", "ch-a"}));
        // c has moved from row 2 to row 1 and the index went with it; the text below confirms that
        // it is still the same channel.
        QCOMPARE(selected.row(), 1);
        QCOMPARE(selected.data().toString(), QStringLiteral("ch-c"));
        model.sort(ChannelRecord::speed);
        QCOMPARE(column(model, ChannelRecord::speed), QStringList({"64", "128 kbps", "1000"}));
    }

    void headerCaptions()
    {
        ChannelListModel model;
        const QStringList expected{"url_stream", "p1",      "p2",           "p3",           "p4",
                                   "p5",         "Channel", "url_www",      "Station Name", "Genre",
                                   "Location",   "Speed",   "stream_format"};
        // Compared first, so that a column added to the model without a caption here fails instead
        // of going unchecked by the loop.
        QCOMPARE(model.columnCount(), expected.size());
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), expected[c]);
        // Column 5 starts as p5 although the record calls it url_net_info; the caption is a
        // separate text that can be set at run time.
        model.setColumnCaption(5, "url_net_info");
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("url_net_info"));
    }

    // Which rows a filter shows: every word somewhere in the five visible
    // columns, in any order, without regard to case and accents.
    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown"); // channels
        QTest::newRow("empty") << "" << QStringList{"R1", "R2", "R3", "R4", "R5", "R6"};
        // Blanks and tabs only part words, so a filter made of nothing else holds no word and
        // hides nothing.
        QTest::newRow("blanks only") << " \t " << QStringList{"R1", "R2", "R3", "R4", "R5", "R6"};
        QTest::newRow("one word") << "jazz" << QStringList{"R1", "R3"};
        // The letters are found inside Chanson: a word may match anywhere, not only at the start.
        QTest::newRow("part of a word") << "hans" << QStringList{"R2"};
        QTest::newRow("two words") << "jazz paris" << QStringList{"R1"};
        QTest::newRow("two words, other order") << "paris  jazz" << QStringList{"R1"};
        QTest::newRow("words in one column") << "cafe jazz" << QStringList{"R1"};
        QTest::newRow("accent not typed") << "cafe" << QStringList{"R1", "R2"};
        QTest::newRow("accent typed") << QString::fromUtf8("CAFÉ") << QStringList{"R1", "R2"};
        QTest::newRow("umlaut") << "zurich" << QStringList{"R3"};
        // The letter ø does not split into o and an accent, so taking accents off is no help here:
        // case has to be folded beyond ASCII.
        QTest::newRow("upper case beyond ASCII") << QString::fromUtf8("tromsø") << QStringList{"R4"};
        QTest::newRow("ligature") << QString::fromUtf8("œuvre") << QStringList{"R5"};
        // Each word may match in a different column. 32 is also found in R5's 320 kbps, but r6 is
        // not in that row.
        QTest::newRow("channel and speed") << "r6 32" << QStringList{"R6"};
        QTest::newRow("speed") << "kbps" << QStringList{"R1", "R2", "R5"};
        // Jazz is in R1 and R3, Oslo in R6 only; one row must hold both words.
        QTest::newRow("no match") << "jazz oslo" << QStringList{};
        QTest::newRow("hidden columns are not searched") << "hidden" << QStringList{};
        // Channel R6 and station Sun are neighbours, so this would match if the columns were
        // searched as one text with nothing between them.
        QTest::newRow("not across columns") << "r6sun" << QStringList{};
        QTest::newRow("not across rows") << "32r1" << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        QVERIFY(writeFile(path("filter.db"), filterRows()));
        ChannelListModel model;
        model.setLocale(QLocale::c());
        LoadChannelList(&model, path("filter.db"));
        // Set up after the load, so that only the signal of the filter change is counted.
        QSignalSpy counts(&model, &ChannelListModel::countsChanged);
        model.setFilter(filter);
        QCOMPARE(column(model, ChannelRecord::channel), shown);
        QCOMPARE(model.rowCount(), int(shown.size()));
        QCOMPARE(model.totalRowCount(), 6);
        // The filter comes back exactly as given, with its blanks, not as the words found in it.
        QCOMPARE(model.filter(), filter);
        if (!shown.isEmpty())
            QCOMPARE(model.data(model.index(0, ChannelRecord::url_stream)).toString(),
                     QStringLiteral("http://%1").arg(shown[0].mid(1)));
        // One signal when the filter is in force, and none for an empty or blank one, which leaves
        // the counts as they were.
        QCOMPARE(counts.size(), model.isFiltered() ? 1 : 0);
    }

    // Typing and erasing letter by letter (each filter narrowing or widening
    // the one before, searching all rows or only the few still shown) shows
    // what the same filter shows on a fresh list.
    void filterStepByStep()
    {
        // Enough other rows that a rare word leaves only a few to search.
        QByteArray rows = filterRows();
        // Every filler row holds an s, in Misc, but no su. Going from s to su therefore drops all
        // 100 and leaves only R4 and R6, and going back must bring them all in again.
        for (int i = 0; i < 100; ++i)
            rows += filterRow(QStringLiteral("http://x%1").arg(i), QStringLiteral("X%1").arg(i), "Filler",
                              "Misc", "Nowhere", "8");
        QVERIFY(writeFile(path("steps.db"), rows));
        ChannelListModel typed;
        typed.setLocale(QLocale::c());
        LoadChannelList(&typed, path("steps.db"));
        // The steps add and remove letters, end in a blank, swap the words (u pa, pa u) and jump
        // from one word to another. In this way a filter follows both wider and narrower ones, and
        // the list is emptied of its filter twice.
        const QStringList steps{"s",   "su",   "sun",   "sun ",   "sun o", "sun os", "sun o", "sun",
                                "su",  "u",    "u p",   "u pa",   "pa u",  "pa",     "c",     "ca",
                                "caf", "cafe", "cafe ", "cafe n", "cafe",  "a",      "",      "r",
                                "r r", "ro",   "rock",  "ro ck",  "o ck",  ""};
        for (const QString &step : steps) {
            typed.setFilter(step);
            // The fresh model gets its filter before it has any rows, so its result cannot depend
            // on an earlier filter. The typed model carries on through all the steps.
            ChannelListModel fresh;
            fresh.setLocale(QLocale::c());
            fresh.setFilter(step);
            LoadChannelList(&fresh, path("steps.db"));
            // Prints the step on failure, since the loop itself would not tell at which filter the
            // two parted.
            QVERIFY2(column(typed, ChannelRecord::channel) == column(fresh, ChannelRecord::channel),
                     qPrintable(step));
        }
    }

    // Sorting works on the shown rows and keeps the whole list sorted; the
    // selection (a persistent index) follows its row through filters and sorts
    // and is lost with it.
    void filterSortAndPersistentIndexes()
    {
        QVERIFY(writeFile(path("sorted.db"), filterRows()));
        ChannelListModel model;
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        LoadChannelList(&model, path("sorted.db"));
        const QPersistentModelIndex r1 = model.index(0, ChannelRecord::channel);
        const QPersistentModelIndex r3 = model.index(2, ChannelRecord::channel);
        QCOMPARE(r3.data().toString(), QStringLiteral("R3"));

        // R3 has the speed 96 without a unit, so it is hidden and its index becomes invalid. R1 is
        // still the first row shown.
        model.setFilter("kbps");
        QVERIFY(!r3.isValid());
        QCOMPARE(r1.row(), 0);
        model.sort(ChannelRecord::speed);
        // By value: 64, 128, 320. R1 drops from row 0 to row 1.
        QCOMPARE(column(model, ChannelRecord::channel), QStringList({"R2", "R1", "R5"}));
        QCOMPARE(r1.row(), 1);
        QCOMPARE(r1.data().toString(), QStringLiteral("R1"));

        model.setFilter("");
        // The sort was made while three rows were hidden, yet they come back in their places: 32,
        // 64, 96, 128, 320, 1000. Had only the shown rows been sorted, R6, R3 and R4 would be out
        // of order.
        QCOMPARE(column(model, ChannelRecord::channel), QStringList({"R6", "R2", "R3", "R1", "R5", "R4"}));
        QCOMPARE(r1.row(), 3);
        QVERIFY(!r3.isValid()); // lost while hidden, not found again
    }

    // The filter stays through clear() and applies to rows loaded later,
    // whether into an empty list or appended to one.
    void filterAppliesToLaterRows()
    {
        QVERIFY(writeFile(path("later.db"), filterRows()));
        ChannelListModel model;
        model.setLocale(QLocale::c());
        // Set while the list is empty and before the spy exists, so its own signal, if there is
        // one, is not counted below.
        model.setFilter("paris");
        QSignalSpy counts(&model, &ChannelListModel::countsChanged);
        LoadChannelList(&model, path("later.db"));
        QCOMPARE(column(model, ChannelRecord::channel), QStringList({"R1", "R5"}));
        // Set up between the loads, so it sees only the second one, which adds to a list that
        // already has rows.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        LoadChannelList(&model, path("later.db"));
        QCOMPARE(column(model, ChannelRecord::channel), QStringList({"R1", "R1", "R5", "R5"}));
        // One signal for the whole load. Its arguments 1 and 2 are the first and last new row, so
        // last - first + 1 gives 2: views hear of the two rows shown, not of all six loaded.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][2].toInt() - inserted[0][1].toInt() + 1, 2);
        // The total includes the rows the filter hides: six from each load.
        QCOMPARE(model.totalRowCount(), 12);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.totalRowCount(), 0);
        QCOMPARE(model.filter(), QStringLiteral("paris"));
        // One signal for each load and one for clear(), and no more, so a listener is not called
        // for every row.
        QCOMPARE(counts.size(), 3);
    }
};

ZIRKO_TEST_MAIN(TestChannelList)
#include "tst_channellist.moc"
