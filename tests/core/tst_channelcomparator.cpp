// How two cells of a channel list compare when the list is sorted: dates,
// times, numbers and texts in a locale.

#include "core/channelcomparator.h"
#include "support/testmain.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {

// Texts where a sort by a table or by code units could part from the
// collator: case, accents, digits, punctuation, blanks, the empty text, texts
// that start others, twins.
QStringList trickyTexts()
{
    QStringList texts{"",
                      " ",
                      "a",
                      "A",
                      "ab",
                      "aB",
                      "Ab",
                      "AB",
                      "a b",
                      "a-b",
                      "ab-",
                      "a_b",
                      "a.b",
                      "a1",
                      "a10",
                      "a2",
                      "co-op",
                      "coop",
                      "co op",
                      "Co-op",
                      "don't",
                      "dont",
                      "x",
                      "X-ray",
                      "http://b.example/1",
                      "http://a.example:8000/",
                      "https://a.example",
                      "www.a",
                      "~",
                      "!",
                      "#hash",
                      "$",
                      "(a)",
                      "[a]",
                      "{a}",
                      "@",
                      "^",
                      "`",
                      "|",
                      "\\",
                      "/",
                      "*",
                      "Radio",
                      "radio",
                      "RADIO",
                      "radio ",
                      " radio",
                      "Jazz",
                      "jazz",
                      "jazz",
                      "Zulu",
                      "zulu",
                      "ch",
                      "ci",
                      "cz",
                      "aa",
                      "az",
                      "ll",
                      "ij",
                      "iz"};
    // These hold characters beyond ASCII, which a table for ASCII texts cannot place, so they must
    // fall in with the ASCII ones by other means.
    texts << QString::fromUtf8("été") << QString::fromUtf8("ete") << QString::fromUtf8("Été")
          << QString::fromUtf8("Zürich") << QString::fromUtf8("Zurich") << QString::fromUtf8("Kraków")
          << QString::fromUtf8("São Paulo") << QString::fromUtf8("Sao Paulo") << QString::fromUtf8("Œuvre")
          << QString::fromUtf8("“quoted”") << QString::fromUtf8("€uro") << QString::fromUtf8("ß")
          << QString::fromUtf8("ss") << QString::fromUtf8("å") << QString::fromUtf8("æ");
    return texts;
}

// The order of texts by a stable sort with compare(): what the list showed
// before sort() took shortcuts.
QStringList byCompare(const ChannelComparator &cmp, QStringList texts)
{
    // Only a negative result puts a before b. Texts that compare as 0 therefore keep the order
    // they came in, which is the order sort() is held to. The list is a copy, so the caller's
    // stays as shuffled.
    std::stable_sort(texts.begin(), texts.end(),
                     [&](const QString &a, const QString &b) { return cmp.compare(a, b) < 0; });
    return texts;
}

// sort() orders row numbers rather than texts and asks the callback for the text of a number. The
// numbers start as 0, 1, 2 and so on in list order, so equal texts should come out in that order,
// and the result is turned back into texts to be compared with byCompare().
QStringList bySort(const ChannelComparator &cmp, const QStringList &texts)
{
    std::vector<int> items(size_t(texts.size()));
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = int(i);
    // The callback returns a view, not a copy; it points into texts, which outlives the call.
    cmp.sort(items, [&](int i) { return QStringView(texts[i]); });
    QStringList out;
    for (int i : items)
        out << texts[i];
    return out;
}

} // namespace

// Two kinds of check support each other here. The sorting tests hold sort() to a stable sort by
// compare(), so they would not notice a compare() that is wrong in itself; the comparison table
// pins the sign of compare() for chosen pairs. A change to how texts are ranked has to satisfy
// both.
class TestChannelComparator : public QObject
{
    Q_OBJECT

private slots:
    // sort() gives the order of a stable sort by compare(), itself the plain
    // collator's order where texts are only texts: tricky texts, shuffled and
    // doubled, alone, and among dates and numbers (which take the merge sort).
    void sortEqualsCollator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("table"); // whether ASCII texts sort by table
        QTest::newRow("C") << "C" << false;
        QTest::newRow("English") << "en_US" << true;
        QTest::newRow("German") << "de_DE" << true;
        QTest::newRow("French") << "fr_FR" << true;
        QTest::newRow("Czech (a ch letter)") << "cs_CZ" << false;
        QTest::newRow("Danish (an aa letter)") << "da_DK" << false;
    }
    void sortEqualsCollator()
    {
        QFETCH(QString, locale);
        QFETCH(bool, table);
        const ChannelComparator cmp{QLocale(locale)};
        // Pins which locales have the table. Without this, the sorts below could agree while the
        // table was never built, and nothing would show it.
        QCOMPARE(cmp.hasAsciiTable(), table);

        QStringList texts = trickyTexts();
        texts += trickyTexts();
        // A fixed seed, so a failure comes back with the same order on the next run. The generator
        // goes on to the second shuffle below, which thus gets a different order.
        QRandomGenerator rng(7);
        std::shuffle(texts.begin(), texts.end(), rng);
        const QStringList expected = byCompare(cmp, texts);
        QCOMPARE(bySort(cmp, texts), expected);
        // The C locale is left out because it goes by code rather than by the collator: there a
        // (97) comes after B (66).
        if (locale != QLatin1String("C")) {
            // A collator of the test's own, so that compare() is not judged only by itself.
            // Checking neighbours is enough, since the collator's order carries over from pair to
            // pair; 0 is allowed because the list holds every text at least twice.
            QCollator collator{QLocale(locale)};
            collator.setCaseSensitivity(Qt::CaseSensitive);
            for (qsizetype i = 1; i < expected.size(); ++i)
                QVERIFY2(collator.compare(expected[i - 1], expected[i]) <= 0,
                         qPrintable(expected[i - 1] + " / " + expected[i]));
        }

        // With numbers, a date and a time among the texts, the plain collator is no longer the
        // measure: 128 kbps must come before 1000, though as text it would come after. So only
        // compare() is asked for the expected order.
        QStringList mixed = texts;
        mixed << "64"
              << "128 kbps"
              << "1000"
              << "9/1/2002"
              << "10:00"
              << "1,5"
              << "-2";
        std::shuffle(mixed.begin(), mixed.end(), rng);
        QCOMPARE(bySort(cmp, mixed), byCompare(cmp, mixed));
    }

    // Columns of numbers alone or dates alone sort by value; texts of equal
    // value keep their order, as a stable sort by compare() keeps them.
    void sortValues_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        // 128, 128 kbps and 128 k have the same value but differ as texts. If sort() swapped two
        // of them, the result would look different, which identical twins could not show.
        QTest::newRow("speeds") << "en_US" << QStringList{"128 kbps", "64", "128", "1,000",   "32 kbps",
                                                          "128 k",    "-1", "0.5", "64 kbps", "1e3",
                                                          "999",      "0",  "128"};
        // In German the comma is the decimal sign and the point parts the groups: 2,5 is two and a
        // half, and 1.000,5 lies just above 999. 2,5 and 2,50 are equal in value but not in text,
        // so their order can be checked.
        QTest::newRow("German numbers")
            << "de_DE" << QStringList{"2,5", "10", "1.000,5", "2,50", "999", "10"};
        // Dates alone, times alone and dates with a time stand in one column, so sort() must rank
        // these kinds against each other just as compare() does.
        QTest::newRow("dates and times")
            << "en_US" << QStringList{"1/1/2003 9:00", "12/31/2002", "10:00",    "1/1/2003",
                                      "9:00 PM",       "1/1/03",     "10:00 AM", "12/31/2002"};
    }
    void sortValues()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        const ChannelComparator cmp{QLocale(locale)};
        // Three copies make longer runs of equal values: in the speeds row, the four texts worth
        // 128 become twelve.
        QStringList shuffled = texts + texts + texts;
        // The generator is made anew for each row, so a row's order does not depend on the rows
        // run before it.
        std::shuffle(shuffled.begin(), shuffled.end(), QRandomGenerator(3));
        // Both sorts start from the same shuffled list. Otherwise ties could differ without either
        // being wrong.
        QCOMPARE(bySort(cmp, shuffled), byCompare(cmp, shuffled));
    }

    // Many random texts of printable ASCII: the table's order is the
    // collator's, ties keep their order.
    void asciiTableFollowsCollator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en_US";
        QTest::newRow("Dutch") << "nl_NL";
    }
    void asciiTableFollowsCollator()
    {
        QFETCH(QString, locale);
        const ChannelComparator cmp{QLocale(locale)};
        // Without the table, the test would pass through the other way of sorting and say nothing
        // about the table.
        QVERIFY(cmp.hasAsciiTable());
        // The first six characters must stay letters, as the loop below draws each text's first
        // character from them. Blanks and punctuation are there because collators weigh them
        // differently from letters, and i next to j gives Dutch its ij.
        const QString alphabet = QStringLiteral("aAbBzZ09 -_.,:/'!~@#()ijlc");
        QRandomGenerator rng(11);
        QStringList texts;
        // A text has one to six characters: the first letter and up to five more. About one in six
        // is a single letter, so some 500 of the 3000 share six texts, and many others start
        // alike.
        for (int i = 0; i < 3000; ++i) {
            // A letter first: no text reads as a number or a date, so the
            // table does the sorting.
            QString t = alphabet[rng.bounded(6)];
            for (int n = int(rng.bounded(6)); n > 0; --n)
                t += alphabet[rng.bounded(int(alphabet.size()))];
            texts << t;
        }
        QCOMPARE(bySort(cmp, texts), byCompare(cmp, texts));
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
        QTest::newRow("64 < 1000") << "en_US"
                                   << "64"
                                   << "1000" << -1;
        // Only the part before the first blank is the number, so both are 128 and the tail does
        // not break the tie.
        QTest::newRow("same number, other tail") << "en_US"
                                                 << "128"
                                                 << "128 kbps" << 0;
        QTest::newRow("decimal and sign") << "en_US"
                                          << "-1.5"
                                          << "0.25" << -1;
        QTest::newRow("group separator") << "en_US"
                                         << "1,000"
                                         << "999" << 1;
        QTest::newRow("German decimal comma") << "de_DE"
                                              << "2,5"
                                              << "10" << -1;
        QTest::newRow("German groups") << "de_DE"
                                       << "1.000,5"
                                       << "999" << 1;
        // A non-number against a number: as text.
        QTest::newRow("text against number") << "en_US"
                                             << "10"
                                             << "9x" << -1;
        // The part before the first blank is empty here, so there is no number and the pair
        // compares as text.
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
        // By day and month 12/31 would come last; the year puts it first.
        QTest::newRow("US year matters first") << "en_US"
                                               << "12/31/2002"
                                               << "1/1/2003" << -1;
        // 99 comes before 03, so two-digit years are not compared as bare numbers.
        QTest::newRow("US two-digit years") << "en_US"
                                            << "1/1/99"
                                            << "1/1/03" << -1;
        QTest::newRow("times") << "en_US"
                               << "9:00"
                               << "10:00" << -1;
        // The hour alone would give the opposite: 9 PM is 21:00, later than 10:00.
        QTest::newRow("AM and PM") << "en_US"
                                   << "9:00 PM"
                                   << "10:00 AM" << 1;
        QTest::newRow("date with time") << "en_US"
                                        << "1/1/2003 9:00"
                                        << "1/1/2003 10:00" << -1;
        QTest::newRow("German dates") << "de_DE"
                                      << "31.12.2002"
                                      << "1.1.2003" << -1;
        // The same pair as in the US dates row with the opposite result: with slashes it is no
        // German date, so it compares as text, where 9 follows 1.
        QTest::newRow("US text in German dates") << "de_DE"
                                                 << "9/1/2002"
                                                 << "10/1/2002" << 1;
        // February has no 30th, so the pair compares as text, where 2 follows 1.
        QTest::newRow("invalid date is text") << "en_US"
                                              << "2/30/2003"
                                              << "10/1/2002" << 1;
        QTest::newRow("date against number") << "en_US"
                                             << "1/1/2003"
                                             << "5" << -1;
        // Text in the locale, with case.
        QTest::newRow("locale order, not code order") << "en_US"
                                                      << "a"
                                                      << "B" << -1;
        // The letters are the same, so case decides, lower case first; the result is not 0.
        QTest::newRow("case counts") << "en_US"
                                     << "radio"
                                     << "Radio" << -1;
        QTest::newRow("accents") << "fr_FR"
                                 << "\u00e9t\u00e9"
                                 << "ete" << 1;
        // By code a is 97 and B is 66, the reverse of the English row above.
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
        // Reduces a result to -1, 0 or 1, since only its sign matters to a sort and not its size.
        const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        QCOMPARE(sign(cmp.compare(a, b)), order);
        // Swapping the texts must turn the sign round, and 0 must stay 0. A sort that uses
        // compare() relies on this.
        QCOMPARE(sign(cmp.compare(b, a)), -order);
    }
};

ZIRKO_TEST_MAIN(TestChannelComparator)
#include "tst_channelcomparator.moc"
