#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// How two cells of the channel list compare when the list is sorted by a
// column, tried in this order:
//  1. both read as a date, a time or both in the locale (a text is tried when it
//     holds the locale's date separator twice or its time separator once): the
//     earlier one first;
//  2. both read as a number (the part before the first blank; if that does not
//     read as a number, again with the locale's group separators removed and its
//     decimal separator taken as a point): the smaller first;
//  3. otherwise the texts compare as text in the locale, with case.
//
// A text is parsed once into a Key; keys then compare cheaply. sort() orders a
// whole column at once, which is what makes a hundred thousand rows fast.
//
// Any thread; an object is used by one thread at a time (its collator is not
// shared). The ASCII tables of the locales are made once for the process.
class ChannelComparator
{
public:
    explicit ChannelComparator(const QLocale &locale = QLocale());

    struct Key
    {
        QStringView text;
        bool isDateTime = false;
        bool isNumber = false;
        qint64 when = 0; // milliseconds from 1899-12-30 00:00 (a bare time: on that day)
        double number = 0;
        // The text's collation key in the locale (none where texts compare by code).
        std::optional<QCollatorSortKey> collation;
    };

    // text must outlive the key.
    Key key(QStringView text) const;
    // <0, 0 or >0.
    int compare(const Key &a, const Key &b) const;
    int compare(QStringView a, QStringView b) const { return compare(key(a), key(b)); }

    // Orders items as std::stable_sort by compare() of their texts would:
    // textOf(item) gives an item's text (called once an item; the texts must
    // stay while this runs). Where the texts are all plain texts, all dates
    // or all numbers (no date), they compare as a total order and the sort
    // takes shortcuts: values; code units in the C locale; elsewhere the
    // texts of printable ASCII by a table made from the locale's collator and
    // checked against it (see hasAsciiTable()), the others by the collator.
    void sort(std::vector<int> &items, const std::function<QStringView(int)> &textOf) const;

    // Whether texts of printable ASCII compare by table in this locale, with
    // the collator's order.
    bool hasAsciiTable() const { return m_ascii.has_value(); }

    // The parts of key(), for tests and diagnostics.
    std::optional<qint64> dateTimeValue(QStringView text) const;
    std::optional<double> numberValue(QStringView text) const;

    QChar dateSeparator() const { return m_dateSep; }
    QChar timeSeparator() const { return m_timeSep; }

private:
    // Where a text of printable ASCII (U+0020..U+007E) sorts, as the
    // collator orders it: every such character is one collation element,
    // first compared by its primary weight through the whole text, then, if
    // all are equal, by its case weight (its place among the characters of the
    // same primary weight).
    struct AsciiTable
    {
        std::array<quint8, 128> primary{};
        std::array<quint8, 128> tertiary{};
    };
    static std::optional<AsciiTable> asciiTableOf(const QCollator &collator);
    // The text's table key, or false where a character is not in the table.
    static bool asciiKey(const AsciiTable &table, QStringView text, std::vector<quint8> &out);
    void sortTexts(std::vector<int> &items, const std::vector<QStringView> &texts) const;

    std::optional<qint64> parseDate(QStringView text) const;
    std::optional<int> parseTime(QStringView text, int ampm) const;
    int monthFromName(QStringView text) const;

    QLocale m_locale;
    QCollator m_collator;
    std::optional<AsciiTable> m_ascii;
    bool m_binaryText = false;
    bool m_monthNameFirst = false;
    QChar m_dateSep;
    QChar m_timeSep;
    // Positions of day, month and year in a short date (0, 1, 2).
    int m_dayPos = 0;
    int m_monthPos = 1;
    int m_yearPos = 2;
    QString m_groupSep;
    QString m_decimal;
    QString m_am;
    QString m_pm;
};
