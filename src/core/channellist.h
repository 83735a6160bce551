#pragma once

#include "core/channelrecord.h"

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
// Filter. setFilter() shows only the rows whose texts in the five visible
// columns (Channel, Station Name, Genre, Location, Speed) contain every word of
// the filter, ignoring case and accents (see foldForFilter()); a word never
// matches across two columns. rowCount(), index(), text() and sort() then speak
// of the shown rows only, in the sort order of the whole list; totalRowCount()
// counts all. A filter without words shows every row. The filter stays set
// while the list is cleared and applies to rows appended later. Changing it is
// one layout change: persistent indexes follow their rows, those of rows no
// longer shown become invalid.
//
// Memory: one string per row holds the row's 13 texts; a cell is cut from it
// when asked for. The folded texts of the visible columns (UTF-8) are kept
// beside them, made when a filter first needs them (the first word typed, or
// rows appended while a filter is set), so a list that is never filtered
// neither pays for them at load nor holds them.
class ChannelListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ChannelListModel(QObject *parent = nullptr);

    // The captions of the column headers; column 5's differs between lists.
    void setColumnCaption(int column, const QString &caption);

    // The locale that sorting compares texts by (the user's locale at first).
    void setLocale(const QLocale &locale);

    // Shown rows.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // All rows, shown or not.
    int totalRowCount() const { return int(m_rows.size()); }

    // The text of one cell of a shown row; empty outside the list.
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

    // Shows only the rows that contain every blank-separated word of text (see
    // above). A text with the same words as the current filter changes nothing;
    // a filter that narrows the current one (each old word lies inside a new
    // word, as when a letter is typed) searches only the rows shown now.
    void setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    bool isFiltered() const { return !m_words.isEmpty(); }

    // text without accents and case: canonical decomposition (NFD), combining
    // marks dropped, case folded. "Café" and "CAFE" both give "cafe".
    static QString foldForFilter(QStringView text);

signals:
    // After every change of rowCount() or totalRowCount() (a load, clear(), a
    // filter change), once the model is consistent again.
    void countsChanged();

private:
    struct Row
    {
        QString texts;
        std::array<quint16, ChannelRecord::kFieldCount + 1> start{};
    };
    static Row decodeRow(const char *record);
    // The row of id (its place in m_rows) shown at row, and one of its cells.
    int idAt(int row) const { return isFiltered() ? m_shown[size_t(row)] : m_order[size_t(row)]; }
    QStringView cell(int id, int column) const;
    // Makes the folded visible texts of the rows not folded yet.
    void ensureFolded();
    bool contains(int id, const QByteArray &word) const;
    // Sets m_match for the rows from..end of m_rows by the filter's words.
    void matchRows(int from);
    // Clears m_match for the rows from..end that miss one of words.
    void narrowRows(QList<QByteArray> words, int from = 0);
    void keepRowsHolding(const QByteArray &word, int from);
    // The ids of m_order that match, in order.
    std::vector<int> matchingInOrder() const;
    // Runs change (which may rewrite m_order, m_shown and the filter) inside a
    // layout change, moving persistent indexes with their rows.
    template <typename Change> void relayout(QAbstractItemModel::LayoutChangeHint hint, Change change);
    void sortRows();
    // The ids in m_order sorted by the sort column (stable).
    std::vector<int> sortedOrder() const;

    QVector<Row> m_rows;      // in the order appended; a row's id is its place here
    std::vector<int> m_order; // all ids, sorted
    int m_sortColumn = 0;
    std::array<QString, ChannelRecord::kFieldCount> m_captions;
    QLocale m_locale;

    // Filter state.
    QString m_filterText;
    QList<QByteArray> m_words; // folded, UTF-8; empty: no filter
    // Folded visible texts of the first foldedAt.size() - 1 rows in id order,
    // each ended by '\n'; both empty until a filter first needs them.
    QByteArray m_folded;
    std::vector<quint32> m_foldedAt; // start of each folded id's text in m_folded, and the end of the last
    std::vector<char> m_match;       // by id, while filtered: 1 where the row matches
    std::vector<int> m_shown;        // matching ids, sorted, while filtered
};

// Appends the records of the channel list file at path to list, one row each, in
// one read of the whole file; the list is then sorted by its sort column. A
// missing file, one that cannot be opened or read, or one shorter than a record
// adds nothing and leaves the list as it was. The list is not cleared first.
void LoadChannelList(ChannelListModel *list, const QString &path);
