// The channel list file loader, the list model's ordering and the comparison
// of cells, without any window.

#include "directories/channellist.h"
#include "listfixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ListFixture;

namespace {

// Reads the cells from the top row down, so one comparison with a list checks the order and the
// number of rows together.
QStringList column(const ChannelListModel &m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.text(r, c);
    return out;
}

// Builds one record per url, in the order given, with no other field filled in. An empty url still
// makes a record.
QByteArray streams(const QStringList &urls)
{
    QByteArray bytes;
    for (const QString &u : urls)
        bytes += record({u});
    return bytes;
}

} // namespace

// Most tests write raw records to a file in m_dir, load it into a fresh model with LoadChannelList
// and read the cells back. The folder lasts for the whole run, so files of earlier rows and tests
// are still there and are overwritten when a name is used again. The comparison test needs neither
// file nor model.
class TestChannelList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // When this check fails Qt Test runs none of the tests, so they need not ask whether the
    // folder is there.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Whole records only; the list already holding a row shows that loading
    // appends and that a file without records leaves the list as it was.
    void loadSizes_data()
    {
        // A record is 663 bytes: 13 fields of 51. The sizes lie at and around whole records, and
        // 1327 is 2 * 663 + 1.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("rows");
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
        // Both records together are 1326 bytes. The last argument lets leftJustified() cut as well
        // as pad: 662 loses the end of the first record, 663 keeps just that one, and 1327 adds a
        // single x.
        bytes = bytes.leftJustified(size, 'x', true);
        QVERIFY(writeFile(path("sizes.db"), bytes));
        QVERIFY(writeFile(path("first.db"), record({"http://0"})));

        ChannelListModel model;
        LoadChannelList(&model, path("first.db"));
        QCOMPARE(model.rowCount(), 1);
        LoadChannelList(&model, path("sizes.db"));
        QCOMPARE(model.rowCount(), 1 + rows);
        // Looks for the url anywhere in the column because loading sorts the rows; the row that
        // was there first need not stay on top.
        QVERIFY(column(model, 0).contains("http://0"));
        if (rows >= 1)
            QVERIFY(column(model, 0).contains("http://streams.test/a.mp3"));
    }

    void unreadableFilesLeaveListAlone_data()
    {
        QTest::addColumn<QString>("name");
        // No test may write a file of this name, since the folder is shared.
        QTest::newRow("no file") << "missing.db";
        QTest::newRow("a folder at the path") << "folder.db";
    }
    void unreadableFilesLeaveListAlone()
    {
        QFETCH(QString, name);
        // mkpath() also succeeds when the folder exists, so this holds for the second row of the
        // table too.
        QVERIFY(QDir(m_dir.path()).mkpath("folder.db"));
        QVERIFY(writeFile(path("one.db"), channel("x")));
        ChannelListModel model;
        LoadChannelList(&model, path("one.db"));
        LoadChannelList(&model, path(name));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.text(0, ChannelRecord::channel), QStringLiteral("ch-x"));
        // Still usable: a later load works.
        LoadChannelList(&model, path("one.db"));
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
        // The 50 G bytes are there to show that a length of 0 hides whatever follows it.
        QTest::newRow("length 0") << (QByteArray(1, '\0') + QByteArray(50, 'G')) << QString();
        QTest::newRow("length 50") << (QByteArray(1, char(50)) + fifty) << QString(fifty);
        // The literal is split because a, b and c are hex digits and would be taken into \x03. The
        // parts add up to 1 + 3 + 47 = 51 bytes.
        QTest::newRow("bytes after the text") << (QByteArray("\x03"
                                                             "abc") +
                                                  QByteArray(47, 'Z'))
                                              << "abc";
        // As a signed char this byte is -1, so the length has to be read as unsigned before it is
        // limited to 50.
        QTest::newRow("length 255") << (QByteArray(1, char(255)) + fifty) << QString(fifty);
        // The smallest length that is too long: one character more would be the length byte of the
        // next field.
        QTest::newRow("length 51") << (QByteArray(1, char(51)) + fifty) << QString(fifty);
        // The size 7 is given because the literal holds a zero byte, at which QByteArray would
        // otherwise stop. The length of 6 counts that zero, so it is shown as a character. 0x80
        // becomes the euro sign, while 0x81, which has no character in Windows-1252, stays U+0081.
        QTest::newRow("Windows-1252 bytes")
            << (QByteArray("\x06\x80\xE9\x9F\x81\xFF\x00", 7) + QByteArray(44, '\0'))
            << QString::fromUtf16(u"\u20AC\u00E9\u0178\u0081\u00FF") + QChar(0);
    }
    void fieldBytes()
    {
        QFETCH(QByteArray, fieldBytes);
        QFETCH(QString, shown);
        // A row of another length would shift all later fields when it is put into the record, and
        // the neighbour checks would fail for the wrong reason.
        QCOMPARE(fieldBytes.size(), ChannelRecord::kFieldBytes);
        QByteArray rec = record({"u", "", "", "", "", "n", "", "www", "station"});
        // Replaces the length byte together with the text, so the bytes reach the file just as the
        // table gives them.
        rec.replace(ChannelRecord::offset(ChannelRecord::channel), ChannelRecord::kFieldBytes, fieldBytes);
        QCOMPARE(rec.size(), ChannelRecord::kBytes);
        QVERIFY(writeFile(path("field.db"), rec));

        ChannelListModel model;
        LoadChannelList(&model, path("field.db"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.text(0, ChannelRecord::channel), shown);
        // Field 5 lies before the changed field, 7 and 8 after it. They show that a wrong length
        // neither moves the start of a field nor takes bytes from the next one.
        QCOMPARE(model.text(0, ChannelRecord::url_net_info), QStringLiteral("n"));
        QCOMPARE(model.text(0, ChannelRecord::url_www), QStringLiteral("www"));
        QCOMPARE(model.text(0, ChannelRecord::station_name), QStringLiteral("station"));
        // Views read through data(), so it must give the same text as text().
        QCOMPARE(model.data(model.index(0, ChannelRecord::channel)).toString(), shown);
    }

    // The last field ends the record: a long length byte there stays inside it.
    void lastFieldStaysInRecord()
    {
        QByteArray rec = channel("a");
        // Only 50 bytes follow this length byte in its record; a length of 200 taken as it is
        // would run into the record of b.
        rec[ChannelRecord::offset(ChannelRecord::stream_format)] = char(200);
        QVERIFY(writeFile(path("last.db"), rec + channel("b")));
        ChannelListModel model;
        LoadChannelList(&model, path("last.db"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.text(0, ChannelRecord::stream_format).size(), 50);
        // The rows are sorted by url, so b comes second. Its whole url shows that the second
        // record was read from its proper start.
        QCOMPARE(model.text(1, ChannelRecord::url_stream), QStringLiteral("http://streams.test/b.mp3"));
    }

    // Loads the same records with p1 to p4 empty and filled, and expects every other column to
    // match row by row. The records are written as c, a, b, so this also shows that the four
    // fields have no part in the sorting.
    void fieldsOneToFourChangeNothing()
    {
        QByteArray plain, filled;
        for (const char *tag : {"c", "a", "b"}) {
            const QByteArray r = channel(tag);
            plain += r;
            QByteArray f = r;
            for (int k = ChannelRecord::p1; k <= ChannelRecord::p4; ++k)
                f.replace(ChannelRecord::offset(k), 4, "\x03zzz");
            filled += f;
        }
        QVERIFY(writeFile(path("plain.db"), plain));
        QVERIFY(writeFile(path("filled.db"), filled));
        ChannelListModel a, b;
        LoadChannelList(&a, path("plain.db"));
        LoadChannelList(&b, path("filled.db"));
        // These are all the columns except p1 to p4.
        for (int c : {0, 5, 6, 7, 8, 9, 10, 11, 12})
            QCOMPARE(column(a, c), column(b, c));
        // Shows that the filling was really loaded; without this the test would also pass if the
        // bytes had missed their fields.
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
        // An empty url is still a row, and it sorts before any text.
        QTest::newRow("empty url") << QStringList{"b", "", "a"} << QStringList{"", "a", "b"};
    }
    void sortedAfterLoad()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, shown);
        QVERIFY(writeFile(path("order.db"), streams(file)));
        ChannelListModel model;
        // A fixed locale keeps the expected order independent of the machine's settings. It has to
        // be set before the load, which does the sorting.
        model.setLocale(QLocale::c());
        // The spies must exist before the load, or they would miss its signals.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        LoadChannelList(&model, path("order.db"));
        QCOMPARE(column(model, 0), shown);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserts.size(), 0);
    }

    void loadingTwiceDoubles()
    {
        // The second load puts its rows among the old ones. Adding a sorted block at the end would
        // give a b c a b c instead of the pairs.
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
        // The speeds are chosen so that numbers and text disagree: by number 64, 128, 1000, but as
        // text "1000" would come first and "64" last.
        QVERIFY(writeFile(path("speed.db"),
                          channel("a", "1000") + channel("b", "64") + channel("c", "128 kbps")));
        ChannelListModel model;
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        LoadChannelList(&model, path("speed.db"));
        QCOMPARE(model.sortColumn(), 0);
        // Taken while the list is sorted by url, so row 2 is c. A persistent index follows its row
        // only if the model updates it when it moves the rows.
        const QPersistentModelIndex selected = model.index(2, ChannelRecord::channel);
        QCOMPARE(selected.data().toString(), QStringLiteral("ch-c"));

        // The descending order asked for here has no effect: 64 still comes first.
        model.sort(ChannelRecord::speed, Qt::DescendingOrder);
        QCOMPARE(model.sortColumn(), int(ChannelRecord::speed));
        QCOMPARE(column(model, ChannelRecord::speed), QStringList({"64", "128 kbps", "1000"}));
        QCOMPARE(column(model, ChannelRecord::channel), QStringList({"ch-b", "ch-c", "ch-a"}));
        // The 128 kbps of c is the middle speed, so its row moves from 2 to 1.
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
        // Comes before the loop so that a missing or extra column stops the test here and
        // expected[c] stays in range.
        QCOMPARE(model.columnCount(), expected.size());
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), expected[c]);
        // Column 5 starts with the caption p5, and a caption set later replaces it.
        model.setColumnCaption(5, "url_net_info");
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("url_net_info"));
    }

    // Dates and times of the locale first, then numbers (the part before the
    // first blank, with the locale's separators as a second try), then text in
    // the locale with case. order: the sign of compare(a, b).
    void comparison_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Numbers.
        QTest::newRow("64 < 128 kbps") << "en_US"
                                       << "64"
                                       << "128 kbps" << -1;
        QTest::newRow("128 kbps < 1000") << "en_US"
                                         << "128 kbps"
                                         << "1000" << -1;
        // Closes the chain of the two rows above: 64, 128 kbps and 1000 keep one order whichever
        // pair is compared, which sorting depends on.
        QTest::newRow("64 < 1000") << "en_US"
                                   << "64"
                                   << "1000" << -1;
        // Only the number decides. The tail does not break the tie, so such cells count as equal.
        QTest::newRow("same number, other tail") << "en_US"
                                                 << "128"
                                                 << "128 kbps" << 0;
        QTest::newRow("decimal and sign") << "en_US"
                                          << "-1.5"
                                          << "0.25" << -1;
        // Needs the locale's separators: 1,000 is one thousand here and above 999, while as text
        // it would come first.
        QTest::newRow("group separator") << "en_US"
                                         << "1,000"
                                         << "999" << 1;
        // Read as 2.5 and so below 10; as text the 2 would come after the 1.
        QTest::newRow("German decimal comma") << "de_DE"
                                              << "2,5"
                                              << "10" << -1;
        // The dot groups and the comma is the decimal sign, which gives 1000.5.
        QTest::newRow("German groups") << "de_DE"
                                       << "1.000,5"
                                       << "999" << 1;
        // A non-number against a number: as text.
        QTest::newRow("text against number") << "en_US"
                                             << "10"
                                             << "9x" << -1;
        // The part before the first blank is empty here, so there is no number and the two are
        // compared as text.
        QTest::newRow("blank first is no number") << "en_US"
                                                  << " 9"
                                                  << "10" << -1;
        QTest::newRow("empty against number") << "en_US"
                                              << ""
                                              << "5" << -1;
        // Dates and times of the locale.
        QTest::newRow("US dates") << "en_US"
                                  << "9/1/2002"
                                  << "10/1/2002" << -1;
        // Compared by day, not field by field: the last day of 2002 is before the first of 2003
        // although its month is higher.
        QTest::newRow("US year matters first") << "en_US"
                                               << "12/31/2002"
                                               << "1/1/2003" << -1;
        // The years have to be read as 1999 and 2003. Taken as 1903, the second date would come
        // first and turn the sign.
        QTest::newRow("US two-digit years") << "en_US"
                                            << "1/1/99"
                                            << "1/1/03" << -1;
        QTest::newRow("times") << "en_US"
                               << "9:00"
                               << "10:00" << -1;
        // 9:00 PM is 21:00 and so later than 10:00.
        QTest::newRow("AM and PM") << "en_US"
                                   << "9:00 PM"
                                   << "10:00 AM" << 1;
        QTest::newRow("date with time") << "en_US"
                                        << "1/1/2003 9:00"
                                        << "1/1/2003 10:00" << -1;
        // The day stands first in this locale. As text the 3 of 31 would put the earlier date
        // last.
        QTest::newRow("German dates") << "de_DE"
                                      << "31.12.2002"
                                      << "1.1.2003" << -1;
        // With slashes these are no German dates, so the text decides and 9 comes after 1: the
        // opposite of the same pair in en_US.
        QTest::newRow("US text in German dates") << "de_DE"
                                                 << "9/1/2002"
                                                 << "10/1/2002" << 1;
        // February has no 30th, so one side is no date and both are compared as text, where 2
        // follows 1.
        QTest::newRow("invalid date is text") << "en_US"
                                              << "2/30/2003"
                                              << "10/1/2002" << 1;
        // Dates form a group ahead of numbers, whatever the values.
        QTest::newRow("date against number") << "en_US"
                                             << "1/1/2003"
                                             << "5" << -1;
        // Text in the locale, with case.
        QTest::newRow("locale order, not code order") << "en_US"
                                                      << "a"
                                                      << "B" << -1;
        // The lower case word comes first and the result is not 0: case decides when the letters
        // are otherwise the same.
        QTest::newRow("case counts") << "en_US"
                                     << "radio"
                                     << "Radio" << -1;
        // The accent counts only after the letters, which are the same here, and puts the accented
        // word second.
        QTest::newRow("accents") << "fr_FR"
                                 << "\u00e9t\u00e9"
                                 << "ete" << 1;
        // By code B is 66 and a is 97, so the order is the reverse of the en_US row with the same
        // letters.
        QTest::newRow("C locale by code") << "C"
                                          << "a"
                                          << "B" << 1;
        QTest::newRow("equal texts") << "en_US"
                                     << "Jazz"
                                     << "Jazz" << 0;
    }
    void comparison()
    {
        QFETCH(QString, locale);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const ChannelComparator cmp{QLocale(locale)};
        // Only the sign of the result matters, so any negative or positive value is brought to -1
        // or 1 first.
        const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        QCOMPARE(sign(cmp.compare(a, b)), order);
        // Swapping the sides must turn the sign, and equal cells must stay equal; sorting needs a
        // comparison that agrees with itself both ways.
        QCOMPARE(sign(cmp.compare(b, a)), -order);
    }
};

ZIRKO_TEST_MAIN(TestChannelList)
#include "tst_channellist.moc"
