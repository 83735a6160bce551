// The word index behind the filter box: folding, the words of a filter text,
// and which rows hold them.

#include "core/channelwordindex.h"
#include "support/testmain.h"

namespace {

using Row = QStringList;

// Adds the rows in list order, so a row's place in the list is also the row number that contains()
// and keepMatching() go by.
ChannelWordIndex indexOf(const QList<Row> &rows)
{
    ChannelWordIndex index;
    for (const Row &row : rows) {
        // The views borrow the characters of the row's strings, and the vector holding them ends
        // with each pass of the loop.
        std::vector<QStringView> parts(row.cbegin(), row.cend());
        index.addRow(parts);
    }
    index.squeeze();
    return index;
}

// The rows holding every word, by folding each part on its own: what the
// index must answer.
std::vector<char> expectedMatch(const QList<Row> &rows, const QList<QByteArray> &words)
{
    std::vector<char> match;
    for (const Row &row : rows) {
        // Starts true, so an empty word list matches every row, as an empty filter should.
        bool all = true;
        for (const QByteArray &word : words) {
            // One word has to lie inside one part, but different words may lie in different parts:
            // "jazz paris" matches {"Café Jazz", "Paris"}, while "jazzparis" does not.
            all = all && std::any_of(row.cbegin(), row.cend(), [&](const QString &part) {
                      return ChannelWordIndex::fold(part).toUtf8().contains(word);
                  });
        }
        match.push_back(all ? 1 : 0);
    }
    return match;
}

} // namespace

class TestChannelWordIndex : public QObject
{
    Q_OBJECT

private slots:
    void fold_data()
    {
        // Column names and types have to agree with the QFETCH lines of the test function, which
        // look them up by name at run time.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accent") << QString::fromUtf8("Café") << "cafe";
        QTest::newRow("upper case") << "CAFE"
                                    << "cafe";
        // Five code points go in (e, mark, t, e, mark) and three come out: the marks are dropped
        // even when they are not part of the letter's own code point.
        QTest::newRow("combining mark typed apart") << QString::fromUtf8("e\u0301te\u0301") << "ete";
        QTest::newRow("letter without decomposition")
            << QString::fromUtf8("TROMSØ") << QString::fromUtf8("tromsø");
        QTest::newRow("ligature") << QString::fromUtf8("ŒUVRE") << QString::fromUtf8("œuvre");
        QTest::newRow("empty") << ""
                               << "";
    }
    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(ChannelWordIndex::fold(text), folded);
    }

    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QByteArray>>("words");
        QTest::newRow("empty") << "" << QList<QByteArray>{};
        QTest::newRow("blanks only") << " \t\n " << QList<QByteArray>{};
        // The two blanks before the x must not yield an empty word between them.
        QTest::newRow("any blank separates")
            << QString::fromUtf8("Café\tNOIR  x") << QList<QByteArray>{"cafe", "noir", "x"};
        // Words are compared after folding, so three spellings of jazz count as one; the order of
        // first appearance is kept.
        QTest::newRow("each word once") << "Jazz jazz JAZZ paris" << QList<QByteArray>{"jazz", "paris"};
        QTest::newRow("UTF-8") << QString::fromUtf8("ZÜRICH Ø") << QList<QByteArray>{"zurich", "ø"};
        // The mark is not a blank, so it forms a word of its own until folding empties it. An
        // empty word would be found in every row, so it has to be dropped.
        QTest::newRow("a lone mark folds to nothing")
            << QString::fromUtf8("\u0301 a") << QList<QByteArray>{"a"};
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QList<QByteArray>, words);
        QCOMPARE(ChannelWordIndex::words(text), words);
    }

    // Rows folded by the Latin-1 table and rows folded whole (a character
    // beyond Latin-1) side by side, searched both ways (one sweep through
    // all rows while many match, row by row once few are left): the index
    // finds what folding each part finds, never across parts or rows.
    void keepMatching_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("plain") << "jazz";
        QTest::newRow("accent") << QString::fromUtf8("zurich");
        QTest::newRow("sharp s") << QString::fromUtf8("STRAßE");
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("€");
        QTest::newRow("row after one beyond Latin-1") << "nord";
        QTest::newRow("two words") << "jazz paris";
        // "nord" is in rows 2 and 3 only, and of these only row 2 also has "paris", so a single
        // row is left.
        QTest::newRow("rare and common") << "paris nord";
        QTest::newRow("across parts") << "jazzparis";
        QTest::newRow("across rows") << "paris1";
        QTest::newRow("nowhere") << "oslo";
    }
    void keepMatching()
    {
        QFETCH(QString, filter);
        QList<Row> rows{
            {QString::fromUtf8("Café Jazz"), "Paris"},
            {QString::fromUtf8("Zürich Straße"), "1"},
            {QString::fromUtf8("Jazz “Nord” €"), QString::fromUtf8("PARIS")},
            {"Nord", "x"},
            {"", ""},
        };
        // Makes 65 rows in all. "jazz" is in 62 of them (rows 0 and 2 and these 60), and "jazz
        // paris" in 32, as only odd numbers get "Paris".
        for (int i = 0; i < 60; ++i)
            rows.append({QStringLiteral("Jazz %1").arg(i), i % 2 ? "Paris" : "Lyon"});
        const ChannelWordIndex index = indexOf(rows);
        QCOMPARE(index.rowCount(), rows.size());
        const QList<QByteArray> words = ChannelWordIndex::words(filter);
        const std::vector<char> expected = expectedMatch(rows, words);

        std::vector<char> match(rows.size(), 1);
        index.keepMatching(match, words);
        QCOMPARE(match, expected);
        // Asking for each row and word singly must give the same answer as the search over all
        // rows.
        for (int row = 0; row < rows.size(); ++row) {
            const bool all = std::all_of(words.cbegin(), words.cend(),
                                         [&](const QByteArray &w) { return index.contains(row, w); });
            QCOMPARE(all, bool(expected[size_t(row)]));
        }

        // From a row on: the flags before it stay as they were.
        std::vector<char> tail(rows.size(), 1);
        // With "oslo", found nowhere, the result is 1, 1, 1 for rows 0 to 2 and 0 from row 3 on.
        index.keepMatching(tail, words, 3);
        for (size_t row = 0; row < tail.size(); ++row)
            QCOMPARE(tail[row], row < 3 ? char(1) : expected[row]);
    }

    void clearEmpties()
    {
        ChannelWordIndex index = indexOf({{"a"}, {"b"}});
        index.clear();
        QVERIFY(index.isEmpty());
        // Row numbers start again at 0 after clear(), and this row is searched without a squeeze()
        // before it.
        const std::vector<QStringView> parts{u"c"};
        index.addRow(parts);
        QCOMPARE(index.rowCount(), 1);
        QVERIFY(index.contains(0, "c"));
        QVERIFY(!index.contains(0, "a"));
    }
};

ZIRKO_TEST_MAIN(TestChannelWordIndex)
#include "tst_channelwordindex.moc"
