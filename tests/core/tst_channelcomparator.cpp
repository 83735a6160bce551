// How two cells of a channel list compare when the list is sorted: dates,
// times, numbers and texts in a locale.

#include "core/channelcomparator.h"
#include "support/testmain.h"

class TestChannelComparator : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("US year matters first") << "en_US"
                                               << "12/31/2002"
                                               << "1/1/2003" << -1;
        QTest::newRow("US two-digit years") << "en_US"
                                            << "1/1/99"
                                            << "1/1/03" << -1;
        QTest::newRow("times") << "en_US"
                               << "9:00"
                               << "10:00" << -1;
        QTest::newRow("AM and PM") << "en_US"
                                   << "9:00 PM"
                                   << "10:00 AM" << 1;
        QTest::newRow("date with time") << "en_US"
                                        << "1/1/2003 9:00"
                                        << "1/1/2003 10:00" << -1;
        QTest::newRow("German dates") << "de_DE"
                                      << "31.12.2002"
                                      << "1.1.2003" << -1;
        QTest::newRow("US text in German dates") << "de_DE"
                                                 << "9/1/2002"
                                                 << "10/1/2002" << 1;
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
        QTest::newRow("case counts") << "en_US"
                                     << "radio"
                                     << "Radio" << -1;
        QTest::newRow("accents") << "fr_FR"
                                 << "\u00e9t\u00e9"
                                 << "ete" << 1;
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
        const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        QCOMPARE(sign(cmp.compare(a, b)), order);
        QCOMPARE(sign(cmp.compare(b, a)), -order);
    }
};

ZIRKO_TEST_MAIN(TestChannelComparator)
#include "tst_channelcomparator.moc"
