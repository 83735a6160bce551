#pragma once

#include "directories/channelrecord.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QLocale>
#include <QStringView>
#include <QVector>
#include <array>
#include <optional>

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
// A text is parsed once into a Key; keys then compare cheaply, which is what
// makes sorting a hundred thousand rows fast.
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

    // The parts of key(), for tests and diagnostics.
    std::optional<qint64> dateTimeValue(QStringView text) const;
    std::optional<double> numberValue(QStringView text) const;

    QChar dateSeparator() const { return m_dateSep; }
    QChar timeSeparator() const { return m_timeSep; }

private:
    std::optional<qint64> parseDate(QStringView text) const;
    std::optional<int> parseTime(QStringView text, int ampm) const;
    int monthFromName(QStringView text) const;

    QLocale m_locale;
    QCollator m_collator;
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

// The rows of one channel list: one row per record, 13 columns, column k holding
// field k of the record (see ChannelRecord). Read-only for views.
//
// The list is always sorted ascending by its sort column (column 0 at first):
// appending records sorts the whole list once, and sort() chooses another column
// and sorts again. Sorting is stable and keeps persistent indexes (the view's
// selection and current row) on their rows.
//
// Memory: one string per row holds the row's 13 texts; a cell is cut from it
// when asked for.
class ChannelListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ChannelListModel(QObject *parent = nullptr);

    // The captions of the column headers; column 5's differs between lists.
    void setColumnCaption(int column, const QString &caption);

    // The locale that sorting compares texts by (the user's locale at first).
    void setLocale(const QLocale &locale);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text of one cell; empty outside the list.
    QString text(int row, int column) const;
    QStringView textView(int row, int column) const;

    // Appends one row per complete record in data (size bytes; a trailing
    // partial record is ignored), then sorts the whole list once.
    void appendRecords(const char *data, qsizetype size);
    void appendRecords(const QByteArray &bytes) { appendRecords(bytes.constData(), bytes.size()); }
    // Removes every row.
    void clear();

    // Makes column the sort column and sorts ascending; the order argument is
    // ignored (the list only sorts ascending). Columns outside 0..12 are ignored.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }

private:
    struct Row
    {
        QString texts;
        std::array<quint16, ChannelRecord::kFieldCount + 1> start{};
    };
    static Row decodeRow(const char *record);
    void sortRows();
    // The row order that sorts rows by the sort column (stable).
    std::vector<int> sortedOrder() const;

    QVector<Row> m_rows;
    int m_sortColumn = 0;
    std::array<QString, ChannelRecord::kFieldCount> m_captions;
    QLocale m_locale;
};

// Appends the records of the channel list file at path to list, one row each, in
// one read of the whole file; the list is then sorted by its sort column. A
// missing file, one that cannot be opened or read, or one shorter than a record
// adds nothing and leaves the list as it was. The list is not cleared first.
void LoadChannelList(ChannelListModel *list, const QString &path);
