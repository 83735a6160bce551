/*
 * Holds the cell texts in one buffer addressed by row id and shows rows through lists of ids:
 * m_order has every id in sort order, m_shown the matching ones while filter words are set.
 * Records are decoded first, since sorting and matching both read the decoded cells, and m_shown
 * is rebuilt from m_order once that is sorted. Sorting and filtering rewrite ids and match flags
 * but move no text, and relayout() carries persistent indexes across them by id.
 */
#include "core/channellist.h"

#include "core/ansi.h"
#include "core/channelcomparator.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

ChannelListModel::ChannelListModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_captions = {QStringLiteral("url_stream"),   QStringLiteral("p1"),       QStringLiteral("p2"),
                  QStringLiteral("p3"),           QStringLiteral("p4"),       QStringLiteral("p5"),
                  QStringLiteral("Channel"),      QStringLiteral("url_www"),  QStringLiteral("Station Name"),
                  QStringLiteral("Genre"),        QStringLiteral("Location"), QStringLiteral("Speed"),
                  QStringLiteral("stream_format")};
}

void ChannelListModel::setColumnCaption(int column, const QString &caption)
{
    if (column < 0 || column >= ChannelRecord::kFieldCount)
        return;
    m_captions[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void ChannelListModel::setLocale(const QLocale &locale)
{
    m_locale = locale;
}

int ChannelListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(isFiltered() ? m_shown.size() : m_order.size());
}

int ChannelListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ChannelRecord::kFieldCount;
}

// The entry after a cell's start is its end, so m_cellAt has one entry more than there are cells:
// id 2, column 3 is entry 29 and ends at entry 30. The view points into m_text and dangles once
// records are appended or the list is cleared.
QStringView ChannelListModel::cell(int id, int column) const
{
    const size_t at = size_t(id) * ChannelRecord::kFieldCount + size_t(column);
    return QStringView(m_text.get() + m_cellAt[at], qsizetype(m_cellAt[at + 1] - m_cellAt[at]));
}

QStringView ChannelListModel::textView(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ChannelRecord::kFieldCount)
        return {};
    return cell(idAt(row), column);
}

QString ChannelListModel::text(int row, int column) const
{
    return textView(row, column).toString();
}

QVariant ChannelListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return text(index.row(), index.column());
}

QVariant ChannelListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ChannelRecord::kFieldCount)
        return QVariant();
    return m_captions[section];
}

Qt::ItemFlags ChannelListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ChannelListModel::decodeRecords(const char *data, qsizetype count)
{
    constexpr int kFields = ChannelRecord::kFieldCount;
    // Cell starts are four bytes: rows beyond what they can reach are left out.
    const quint32 used = m_cellAt.empty() ? 0 : m_cellAt.back();
    qsizetype length = 0;
    for (qsizetype i = 0; i < count; ++i) {
        qsizetype rowLength = 0;
        for (int f = 0; f < kFields; ++f)
            rowLength += ChannelRecord::textLength(data + i * ChannelRecord::kBytes, f);
        // The first row that would push the end of the texts past 32 bits, or the row count past
        // int, ends the batch; the rows before it are kept whole.
        if (used + length + rowLength > std::numeric_limits<quint32>::max() ||
            m_rowCount + i >= std::numeric_limits<int>::max()) {
            count = i;
            break;
        }
        length += rowLength;
    }
    // One buffer for all texts, so a row costs no allocation of its own; the
    // rows there are move over once.
    std::unique_ptr<char16_t[]> text(new char16_t[size_t(used + length)]);
    if (used > 0)
        std::memcpy(text.get(), m_text.get(), used * sizeof(char16_t));
    m_text = std::move(text);
    // The last entry marks the end of the old texts, which is also where the first new cell
    // starts. The loop below pushes that value again, so leaving it here would shift every new
    // cell by one.
    if (!m_cellAt.empty())
        m_cellAt.pop_back();
    m_cellAt.reserve(size_t(m_rowCount + count) * kFields + 1);
    char16_t *out = m_text.get() + used;
    for (qsizetype i = 0; i < count; ++i) {
        const char *record = data + i * ChannelRecord::kBytes;
        for (int f = 0; f < kFields; ++f) {
            const int n = ChannelRecord::textLength(record, f);
            m_cellAt.push_back(quint32(out - m_text.get()));
            Ansi::decode(QByteArrayView(ChannelRecord::textStart(record, f), n), out);
            out += n;
        }
    }
    m_cellAt.push_back(quint32(out - m_text.get()));
    m_rowCount += int(count);
}

void ChannelListModel::appendRecords(const char *data, qsizetype size)
{
    const qsizetype count = size / ChannelRecord::kBytes;
    if (count <= 0)
        return;
    const int first = m_rowCount;
    if (first == 0) {
        // The usual case, a fresh list: fill and sort before any view sees a row.
        beginResetModel();
        decodeRecords(data, count);
        // sortedOrder() sorts a copy of m_order, so the ids must be there first; counting up from
        // 0 keeps equal rows in the order of the records.
        m_order.resize(size_t(m_rowCount));
        std::iota(m_order.begin(), m_order.end(), 0);
        m_order = sortedOrder();
        if (isFiltered()) {
            matchRows(0);
            m_shown = matchingInOrder();
        }
        endResetModel();
        emit countsChanged();
        return;
    }
    decodeRecords(data, count);
    if (m_rowCount == first)
        return;
    // The new rows go to the end of the shown ones, then the list sorts.
    int shownNew = m_rowCount - first;
    if (isFiltered()) {
        matchRows(first);
        shownNew = int(std::count(m_match.begin() + first, m_match.end(), 1));
    }
    // Neither id list has been touched yet, so this is still the old row count. With 10 rows shown
    // and 3 new matches, rows 10..12 are inserted; with none the range would be 10..9, hence the
    // tests on shownNew.
    const int end = rowCount();
    if (shownNew > 0)
        beginInsertRows(QModelIndex(), end, end + shownNew - 1);
    for (int id = first; id < m_rowCount; ++id) {
        m_order.push_back(id);
        if (isFiltered() && m_match[size_t(id)])
            m_shown.push_back(id);
    }
    if (shownNew > 0)
        endInsertRows();
    // Runs after endInsertRows(), as a layout change must not be nested in an insertion.
    sortRows();
    emit countsChanged();
}

void ChannelListModel::clear()
{
    if (m_rowCount == 0)
        return;
    beginResetModel();
    m_text.reset();
    m_cellAt = {};
    // The filter words are kept, so rowCount() may read m_shown rather than m_order afterwards:
    // both id lists have to be emptied.
    m_rowCount = 0;
    m_order = {};
    m_shown = {};
    m_match = {};
    m_index.clear();
    endResetModel();
    emit countsChanged();
}

void ChannelListModel::sort(int column, Qt::SortOrder)
{
    if (column < 0 || column >= ChannelRecord::kFieldCount)
        return;
    m_sortColumn = column;
    sortRows();
}

// Starts from the current order rather than from ascending ids, so rows equal in the new column
// keep the order of the previous sort: by genre and then by location leaves genre order within
// each location.
std::vector<int> ChannelListModel::sortedOrder() const
{
    std::vector<int> order = m_order;
    ChannelComparator(m_locale).sort(order, [this](int id) { return cell(id, m_sortColumn); });
    return order;
}

// Row numbers change meaning when change() runs, so indexes are translated from row to id before
// it and from id to row after it. change() must leave m_rowCount alone, since rowOfId is sized by
// it.
template <typename Change>
void ChannelListModel::relayout(QAbstractItemModel::LayoutChangeHint hint, Change change)
{
    emit layoutAboutToBeChanged({}, hint);
    // Persistent indexes are few (the view's selection and current row): note
    // the id of each, then find where that id is shown afterwards.
    const QModelIndexList from = persistentIndexList();
    std::vector<int> ids;
    ids.reserve(size_t(from.size()));
    for (const QModelIndex &index : from)
        ids.push_back(index.isValid() && index.row() < rowCount() ? idAt(index.row()) : -1);

    change();

    // The inverse of the shown list: with {4, 0, 2} shown, ids 4, 0 and 2 map to rows 0, 1 and 2,
    // while ids 1 and 3 stay at -1 and their indexes become invalid.
    std::vector<int> rowOfId;
    if (!from.isEmpty()) {
        rowOfId.assign(size_t(m_rowCount), -1);
        const std::vector<int> &shown = isFiltered() ? m_shown : m_order;
        for (int row = 0; row < int(shown.size()); ++row)
            rowOfId[size_t(shown[size_t(row)])] = row;
    }
    QModelIndexList to;
    to.reserve(from.size());
    for (int i = 0; i < from.size(); ++i) {
        const int row = ids[size_t(i)] < 0 ? -1 : rowOfId[size_t(ids[size_t(i)])];
        to.append(row < 0 ? QModelIndex() : createIndex(row, from[i].column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, hint);
}

void ChannelListModel::sortRows()
{
    if (m_order.size() < 2)
        return;
    relayout(QAbstractItemModel::VerticalSortHint, [this] {
        m_order = sortedOrder();
        // m_match goes by id and so survives a sort; the shown rows need no new search.
        if (isFiltered())
            m_shown = matchingInOrder();
    });
}

// --- Filter ---------------------------------------------------------------

namespace {

// The columns a filter searches: the five the user sees.
constexpr int kFilterColumns[] = {ChannelRecord::channel, ChannelRecord::station_name, ChannelRecord::genre,
                                  ChannelRecord::location, ChannelRecord::speed};

} // namespace

void ChannelListModel::ensureIndexed()
{
    const int rows = m_rowCount;
    if (m_index.rowCount() >= rows)
        return;
    // An index row's number must equal its id, so rows go in by ascending id without gaps, and the
    // index's own row count tells where to resume.
    for (int id = m_index.rowCount(); id < rows; ++id) {
        std::array<QStringView, std::size(kFilterColumns)> parts;
        for (size_t k = 0; k < parts.size(); ++k)
            parts[k] = cell(id, kFilterColumns[k]);
        m_index.addRow(parts);
    }
    m_index.squeeze();
}

void ChannelListModel::matchRows(int from)
{
    m_match.resize(size_t(m_rowCount));
    // Flags before from keep their results. With 100 rows matched earlier and 5 appended, from is
    // 100 and flags 100..104 start at 1, for keepMatching() to narrow.
    std::fill(m_match.begin() + from, m_match.end(), m_words.isEmpty() ? 0 : 1);
    if (m_words.isEmpty())
        return;
    ensureIndexed();
    m_index.keepMatching(m_match, m_words, from);
}

std::vector<int> ChannelListModel::matchingInOrder() const
{
    std::vector<int> shown;
    for (int id : m_order) {
        if (m_match[size_t(id)])
            shown.push_back(id);
    }
    return shown;
}

void ChannelListModel::setFilter(const QString &text)
{
    const QList<QByteArray> words = ChannelWordIndex::words(text);
    m_filterText = text;
    if (words == m_words)
        return;

    // A narrower filter can only hide rows: search the shown ones for the words
    // that are new.
    bool narrower = isFiltered();
    // From {ro} to {rock, fm}, rock contains ro, so a row hidden for lacking ro cannot match now.
    // From {ro} to {fm} a hidden row could match, so all rows are searched. Without old words
    // there are no flags to narrow, hence the start from isFiltered().
    for (const QByteArray &old : std::as_const(m_words)) {
        narrower = narrower && std::any_of(words.cbegin(), words.cend(),
                                           [&](const QByteArray &w) { return w.contains(old); });
    }
    // The words change inside relayout(), which needs the old filter state to turn rows into ids
    // and the new one to turn them back.
    relayout(QAbstractItemModel::NoLayoutChangeHint, [&] {
        if (words.isEmpty()) {
            m_words.clear();
            m_shown = {};
            m_match = {};
            return;
        }
        if (narrower) {
            // Collected before m_words is replaced. Flagged rows already contain the old words, so
            // going from {jazz} to {jazz, fm} searches for fm alone.
            QList<QByteArray> added;
            for (const QByteArray &w : std::as_const(words)) {
                if (!m_words.contains(w))
                    added.append(w);
            }
            m_words = words;
            // The index covers every row by now, since setting a filter and appending under one
            // both pass through matchRows().
            m_index.keepMatching(m_match, added);
            m_shown = matchingInOrder();
            return;
        }
        m_words = words;
        matchRows(0);
        m_shown = matchingInOrder();
    });
    emit countsChanged();
}

void LoadChannelList(ChannelListModel *list, const QString &path)
{
    if (!list)
        return;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    if (size < ChannelRecord::kBytes)
        return;
    // Mapped where the file system allows it, else read whole; a read that
    // fails or comes up short adds nothing.
    if (const uchar *mapped = file.map(0, size)) {
        // The texts are decoded into the model's own buffer before this returns, so the mapping
        // can be released right after.
        list->appendRecords(reinterpret_cast<const char *>(mapped), size);
        file.unmap(const_cast<uchar *>(mapped));
        return;
    }
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size || file.error() != QFileDevice::NoError)
        return;
    list->appendRecords(bytes);
}
