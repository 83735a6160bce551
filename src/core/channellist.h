#pragma once

#include "core/channelrecord.h"
#include "core/channelwordindex.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QStringView>
#include <array>
#include <memory>
#include <vector>

// The rows of one channel list: one row per record, 13 columns, column k holding
// field k of the record (see ChannelRecord). Read-only for views.
//
// The list is always sorted ascending by its sort column (column 0 at first),
// cells comparing as ChannelComparator says in the model's locale:
// appending records sorts the whole list once, and sort() chooses another column
// and sorts again. Sorting is stable and keeps persistent indexes (the view's
// selection and current row) on their rows.
//
// Filter. setFilter() shows only the rows whose texts in the five visible
// columns (Channel, Station Name, Genre, Location, Speed) contain every word of
// the filter, ignoring case and accents (see ChannelWordIndex); a word never
// matches across two columns. rowCount(), index(), text() and sort() then speak
// of the shown rows only, in the sort order of the whole list; totalRowCount()
// counts all. A filter without words shows every row. The filter stays set
// while the list is cleared and applies to rows appended later. Changing it is
// one layout change: persistent indexes follow their rows, those of rows no
// longer shown become invalid.
//
// Memory: the texts of all rows lie in one buffer (UTF-16) with four bytes a
// cell for where each starts; data() makes a cell's string only when a view
// asks for it. The word index of the visible columns is kept beside them,
// made when a filter first needs them (the first word typed, or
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
    int totalRowCount() const { return m_rowCount; }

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

signals:
    // After every change of rowCount() or totalRowCount() (a load, clear(), a
    // filter change), once the model is consistent again.
    void countsChanged();

private:
    // Decodes count records at data after the rows there are.
    void decodeRecords(const char *data, qsizetype count);
    // The row of id (its place in the order appended) shown at row, and one of its cells.
    int idAt(int row) const { return isFiltered() ? m_shown[size_t(row)] : m_order[size_t(row)]; }
    QStringView cell(int id, int column) const;
    // Adds the rows not in the word index yet.
    void ensureIndexed();
    // Sets m_match for the rows from..end by the filter's words.
    void matchRows(int from);
    // The ids of m_order that match, in order.
    std::vector<int> matchingInOrder() const;
    // Runs change (which may rewrite m_order, m_shown and the filter) inside a
    // layout change, moving persistent indexes with their rows.
    template <typename Change> void relayout(QAbstractItemModel::LayoutChangeHint hint, Change change);
    void sortRows();
    // The ids in m_order sorted by the sort column (stable).
    std::vector<int> sortedOrder() const;

    // The texts of all rows, in the order appended (a row's id is its place
    // there), cell after cell, and where each cell starts in m_text: cell
    // (id, column) is m_cellAt[id * 13 + column] up to the next start.
    std::unique_ptr<char16_t[]> m_text;
    std::vector<quint32> m_cellAt; // rows * 13 starts and the end of the last cell
    int m_rowCount = 0;
    std::vector<int> m_order; // all ids, sorted
    int m_sortColumn = 0;
    std::array<QString, ChannelRecord::kFieldCount> m_captions;
    QLocale m_locale;

    // Filter state.
    QString m_filterText;
    QList<QByteArray> m_words; // folded, UTF-8; empty: no filter
    // The visible texts of the first rows in id order (row number = id); empty
    // until a filter first needs it.
    ChannelWordIndex m_index;
    std::vector<char> m_match; // by id, while filtered: 1 where the row matches
    std::vector<int> m_shown;  // matching ids, sorted, while filtered
};

// Appends the records of the channel list file at path to list, one row each, in
// one read of the whole file; the list is then sorted by its sort column. A
// missing file, one that cannot be opened or read, or one shorter than a record
// adds nothing and leaves the list as it was. The list is not cleared first.
void LoadChannelList(ChannelListModel *list, const QString &path);
