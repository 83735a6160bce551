#include "core/channellist.h"

#include "core/ansi.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;
const QDate kDayZero(1899, 12, 30);

bool isFormatLetter(QChar c)
{
    return c.isLetter() || c == QLatin1Char('\'');
}

// The separator between the parts of a locale's date or time format: its first
// character that is neither a letter nor a blank; a blank when there is none.
QChar separatorOf(const QString &format)
{
    for (QChar c : format) {
        if (!isFormatLetter(c) && !c.isSpace())
            return c;
    }
    return QLatin1Char(' ');
}

// A plain decimal number: optional sign, digits with an optional point and
// fraction, an optional exponent. Nothing else, not even blanks.
bool isPlainNumber(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
        ++i, ++digits;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ++i;
        int exp = 0;
        while (i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    return i == n;
}

std::optional<int> plainInt(QStringView s, int maxDigits)
{
    s = s.trimmed();
    if (s.isEmpty() || s.size() > maxDigits)
        return std::nullopt;
    int v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

template <typename T> int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

ChannelComparator::ChannelComparator(const QLocale &locale) : m_locale(locale), m_collator(locale)
{
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    m_collator.setNumericMode(false);
    // The C locale collates by code point; comparing the UTF-16 units directly
    // gives the same order without the collator's overhead.
    m_binaryText = locale.language() == QLocale::C;

    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    m_dateSep = separatorOf(dateFormat);
    m_timeSep = separatorOf(locale.timeFormat(QLocale::ShortFormat));
    // The order of day, month and year in the short date format.
    const qsizetype d = dateFormat.indexOf(QLatin1Char('d'));
    const qsizetype m = dateFormat.indexOf(QLatin1Char('M'));
    const qsizetype y = dateFormat.indexOf(QLatin1Char('y'));
    m_monthNameFirst =
        m >= 0 && dateFormat.mid(m, 3) == QLatin1String("MMM") && (d < 0 || m < d) && (y < 0 || m < y);
    if (d >= 0 && m >= 0 && y >= 0) {
        m_dayPos = int((d > m) + (d > y));
        m_monthPos = int((m > d) + (m > y));
        m_yearPos = int((y > d) + (y > m));
    }
    m_groupSep = locale.groupSeparator();
    m_decimal = locale.decimalPoint();
    m_am = locale.amText();
    m_pm = locale.pmText();
}

int ChannelComparator::monthFromName(QStringView text) const
{
    for (int i = 1; i <= 12; ++i) {
        for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
            if (text.compare(m_locale.monthName(i, f), Qt::CaseInsensitive) == 0 ||
                text.compare(m_locale.standaloneMonthName(i, f), Qt::CaseInsensitive) == 0)
                return i;
        }
    }
    return 0;
}

std::optional<qint64> ChannelComparator::parseDate(QStringView text) const
{
    QList<QStringView> parts;
    if (m_dateSep.isSpace()) {
        for (QStringView p : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            parts << p;
    } else {
        for (QStringView p : text.split(m_dateSep))
            parts << p.trimmed();
        // Some locales end a date with its separator ("1. 2. 2003.").
        if (parts.size() == 4 && parts.last().isEmpty())
            parts.removeLast();
    }
    if (parts.size() != 3)
        return std::nullopt;
    const auto day = plainInt(parts[m_dayPos], 2);
    auto month = plainInt(parts[m_monthPos], 2);
    if (!month) {
        const int byName = monthFromName(parts[m_monthPos]);
        if (byName)
            month = byName;
    }
    auto year = plainInt(parts[m_yearPos], 4);
    if (!day || !month || !year)
        return std::nullopt;
    if (parts[m_yearPos].size() <= 2)
        *year += *year < 50 ? 2000 : 1900;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return kDayZero.daysTo(date) * kMsPerDay;
}

std::optional<int> ChannelComparator::parseTime(QStringView text, int ampm) const
{
    const QList<QStringView> parts = text.split(m_timeSep);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    auto h = plainInt(parts[0], 2);
    const auto m = plainInt(parts[1], 2);
    const auto s = parts.size() == 3 ? plainInt(parts[2], 2) : std::optional<int>(0);
    if (!h || !m || !s || *m > 59 || *s > 59)
        return std::nullopt;
    if (ampm != 0) {
        if (*h < 1 || *h > 12)
            return std::nullopt;
        *h = (*h % 12) + (ampm > 0 ? 12 : 0);
    } else if (*h > 23) {
        return std::nullopt;
    }
    return ((*h * 60 + *m) * 60 + *s) * 1000;
}

std::optional<qint64> ChannelComparator::dateTimeValue(QStringView text) const
{
    // Only texts that look like a date or a time are tried at all.
    if (text.count(m_dateSep) < 2 && !text.contains(m_timeSep))
        return std::nullopt;
    // Every date and time starts with a digit, unless the locale writes the
    // month's name first; this spares the parse for URLs and names.
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty() || (!trimmed.front().isDigit() && !m_monthNameFirst))
        return std::nullopt;
    QList<QStringView> tokens = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return std::nullopt;
    int ampm = 0;
    const QStringView last = tokens.last();
    if (last.compare(m_am, Qt::CaseInsensitive) == 0 || last.compare(u"AM", Qt::CaseInsensitive) == 0)
        ampm = -1;
    else if (last.compare(m_pm, Qt::CaseInsensitive) == 0 || last.compare(u"PM", Qt::CaseInsensitive) == 0)
        ampm = 1;
    if (ampm != 0)
        tokens.removeLast();
    if (tokens.isEmpty())
        return std::nullopt;

    std::optional<int> time;
    if (tokens.last().contains(m_timeSep)) {
        time = parseTime(tokens.last(), ampm);
        if (!time)
            return std::nullopt;
        tokens.removeLast();
    } else if (ampm != 0) {
        return std::nullopt;
    }
    if (tokens.isEmpty())
        return time; // a time alone counts on day zero
    // The rest is the date, blanks inside it kept as they were.
    const QStringView first = tokens.first();
    const QStringView lastDate = tokens.last();
    const QStringView datePart(first.data(), lastDate.data() + lastDate.size() - first.data());
    const auto date = parseDate(datePart);
    if (!date)
        return std::nullopt;
    return *date + time.value_or(0);
}

std::optional<double> ChannelComparator::numberValue(QStringView text) const
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QStringView head = blank < 0 ? text : text.left(blank);
    if (head.isEmpty())
        return std::nullopt;
    if (isPlainNumber(head))
        return head.toDouble();
    // The second reading only matters when the locale's separators occur.
    const bool hasGroup = !m_groupSep.isEmpty() && head.contains(m_groupSep);
    const bool hasDecimal =
        !m_decimal.isEmpty() && m_decimal != QLatin1String(".") && head.contains(m_decimal);
    if (!hasGroup && !hasDecimal)
        return std::nullopt;
    QString local = head.toString();
    if (!m_groupSep.isEmpty())
        local.remove(m_groupSep);
    if (!m_decimal.isEmpty() && m_decimal != QLatin1String("."))
        local.replace(m_decimal, QLatin1String("."));
    if (local != head && isPlainNumber(local))
        return local.toDouble();
    return std::nullopt;
}

ChannelComparator::Key ChannelComparator::key(QStringView text) const
{
    Key k;
    k.text = text;
    if (const auto when = dateTimeValue(text)) {
        k.isDateTime = true;
        k.when = *when;
    }
    if (const auto number = numberValue(text)) {
        k.isNumber = true;
        k.number = *number;
    }
    // One collation key per text makes each comparison a byte compare.
    if (!m_binaryText)
        k.collation = m_collator.sortKey(text.toString());
    return k;
}

int ChannelComparator::compare(const Key &a, const Key &b) const
{
    if (a.isDateTime && b.isDateTime)
        return threeWay(a.when, b.when);
    if (a.isNumber && b.isNumber)
        return threeWay(a.number, b.number);
    if (m_binaryText)
        return a.text.compare(b.text, Qt::CaseSensitive);
    if (a.collation && b.collation)
        return a.collation->compare(*b.collation);
    return m_collator.compare(a.text, b.text);
}

// ---------------------------------------------------------------------------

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

QStringView ChannelListModel::cell(int id, int column) const
{
    const Row &r = m_rows[id];
    return QStringView(r.texts).mid(r.start[column], r.start[column + 1] - r.start[column]);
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

ChannelListModel::Row ChannelListModel::decodeRow(const char *record)
{
    // Gather the 13 texts into one run of bytes and decode it in one go, so a
    // row costs a single string.
    char buffer[ChannelRecord::kFieldCount * ChannelRecord::kMaxTextBytes];
    Row row;
    int used = 0;
    for (int f = 0; f < ChannelRecord::kFieldCount; ++f) {
        const int n = ChannelRecord::textLength(record, f);
        std::memcpy(buffer + used, ChannelRecord::textStart(record, f), size_t(n));
        row.start[f] = quint16(used);
        used += n;
    }
    row.start[ChannelRecord::kFieldCount] = quint16(used);
    row.texts = Ansi::decode(QByteArrayView(buffer, used));
    return row;
}

void ChannelListModel::appendRecords(const char *data, qsizetype size)
{
    const qsizetype count = size / ChannelRecord::kBytes;
    if (count <= 0)
        return;
    const int first = int(m_rows.size());
    if (first == 0) {
        // The usual case, a fresh list: fill and sort before any view sees a row.
        beginResetModel();
        m_rows.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            m_rows.append(decodeRow(data + i * ChannelRecord::kBytes));
        m_order.resize(size_t(count));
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
    m_rows.reserve(first + count);
    for (qsizetype i = 0; i < count; ++i)
        m_rows.append(decodeRow(data + i * ChannelRecord::kBytes));
    // The new rows go to the end of the shown ones, then the list sorts.
    int shownNew = int(count);
    if (isFiltered()) {
        matchRows(first);
        shownNew = int(std::count(m_match.begin() + first, m_match.end(), 1));
    }
    const int end = rowCount();
    if (shownNew > 0)
        beginInsertRows(QModelIndex(), end, end + shownNew - 1);
    for (int id = first; id < int(m_rows.size()); ++id) {
        m_order.push_back(id);
        if (isFiltered() && m_match[size_t(id)])
            m_shown.push_back(id);
    }
    if (shownNew > 0)
        endInsertRows();
    sortRows();
    emit countsChanged();
}

void ChannelListModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    m_order = {};
    m_shown = {};
    m_match = {};
    m_folded = QByteArray();
    m_foldedAt = {};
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

std::vector<int> ChannelListModel::sortedOrder() const
{
    const ChannelComparator comparator(m_locale);
    // Keys sit beside their ids, so the sort reads memory in order.
    struct Item
    {
        ChannelComparator::Key key;
        int id;
    };
    std::vector<Item> items;
    items.reserve(m_order.size());
    for (int id : m_order)
        items.push_back({comparator.key(cell(id, m_sortColumn)), id});
    // A merge sort stays safe and stable even where mixed dates, numbers and
    // texts make the comparison intransitive.
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item &a, const Item &b) { return comparator.compare(a.key, b.key) < 0; });
    std::vector<int> order;
    order.reserve(items.size());
    for (const Item &item : items)
        order.push_back(item.id);
    return order;
}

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

    std::vector<int> rowOfId;
    if (!from.isEmpty()) {
        rowOfId.assign(m_rows.size(), -1);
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
        if (isFiltered())
            m_shown = matchingInOrder();
    });
}

// --- Filter ---------------------------------------------------------------

namespace {

// The columns a filter searches: the five the user sees.
constexpr int kFilterColumns[] = {ChannelRecord::channel, ChannelRecord::station_name, ChannelRecord::genre,
                                  ChannelRecord::location, ChannelRecord::speed};

// Separates the columns in a row's folded text. Words never hold a blank, so
// no word can match across two columns.
constexpr char kColumnSeparator = '\n';

} // namespace

QString ChannelListModel::foldForFilter(QStringView text)
{
    QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : std::as_const(decomposed)) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            out.append(c);
    }
    return out.toCaseFolded();
}

namespace {

// The fold of one character below U+0100 as UTF-8 bytes: foldForFilter() of
// the character alone. Folding such characters one at a time gives the fold of
// their whole text (none of them is a combining mark, and case folding looks
// at no neighbour), so a row of them folds by table.
struct Latin1Fold
{
    std::array<char, 8> bytes{};
    quint8 size = 0;
    bool byTable = true;
};

const std::array<Latin1Fold, 256> &latin1Folds()
{
    static const std::array<Latin1Fold, 256> table = [] {
        std::array<Latin1Fold, 256> folds;
        for (int c = 0; c < 256; ++c) {
            const QChar ch{char16_t(c)};
            const QByteArray utf8 = ChannelListModel::foldForFilter(QStringView(&ch, 1)).toUtf8();
            Latin1Fold &fold = folds[size_t(c)];
            fold.byTable = utf8.size() <= qsizetype(fold.bytes.size());
            if (fold.byTable) {
                std::memcpy(fold.bytes.data(), utf8.constData(), size_t(utf8.size()));
                fold.size = quint8(utf8.size());
            }
        }
        return folds;
    }();
    return table;
}

} // namespace

void ChannelListModel::ensureFolded()
{
    if (m_foldedAt.empty())
        m_foldedAt.push_back(0);
    const int from = int(m_foldedAt.size()) - 1;
    const int rows = int(m_rows.size());
    if (from >= rows)
        return;
    const std::array<Latin1Fold, 256> &folds = latin1Folds();
    qsizetype used = m_folded.size();
    m_foldedAt.reserve(size_t(rows) + 1);
    // Written in place, growing the buffer by halves at least: a row's fold
    // takes at most 8 bytes a character.
    auto room = [&](qsizetype bytes) {
        if (used + bytes > m_folded.size())
            m_folded.resize(std::max(used + bytes, m_folded.size() + m_folded.size() / 2));
    };
    for (int id = from; id < rows; ++id) {
        const qsizetype rowStart = used;
        bool byTable = true;
        for (int column : kFilterColumns) {
            const QStringView text = cell(id, column);
            room(text.size() * 8 + 1);
            char *out = m_folded.data() + used;
            if (column != kFilterColumns[0])
                *out++ = kColumnSeparator;
            for (QChar c : text) {
                const char16_t u = c.unicode();
                if (u >= 0x100 || !folds[u].byTable) {
                    byTable = false;
                    break;
                }
                const Latin1Fold &fold = folds[u];
                std::memcpy(out, fold.bytes.data(), fold.bytes.size());
                out += fold.size;
            }
            used = out - m_folded.data();
            if (!byTable)
                break;
        }
        if (!byTable) {
            // Characters beyond Latin-1 (the code page's quotes, dashes, euro
            // sign...): the whole row folds as one text.
            QString joined;
            for (int column : kFilterColumns) {
                if (column != kFilterColumns[0])
                    joined.append(QLatin1Char(kColumnSeparator));
                joined.append(cell(id, column));
            }
            const QByteArray folded = foldForFilter(joined).toUtf8();
            used = rowStart;
            room(folded.size() + 1);
            std::memcpy(m_folded.data() + used, folded.constData(), size_t(folded.size()));
            used += folded.size();
        }
        room(1);
        m_folded.data()[used++] = kColumnSeparator; // ends the row, so no match runs into the next
        m_foldedAt.push_back(quint32(used));
    }
    m_folded.resize(used);
    m_folded.squeeze();
}

bool ChannelListModel::contains(int id, const QByteArray &word) const
{
    const char *text = m_folded.constData() + m_foldedAt[size_t(id)];
    const size_t length = m_foldedAt[size_t(id) + 1] - m_foldedAt[size_t(id)];
    // UTF-8 is self-synchronising: a byte match of a whole encoded word is a
    // match of its characters.
    return memmem(text, length, word.constData(), size_t(word.size())) != nullptr;
}

void ChannelListModel::matchRows(int from)
{
    m_match.resize(m_rows.size());
    std::fill(m_match.begin() + from, m_match.end(), m_words.isEmpty() ? 0 : 1);
    narrowRows(m_words, from);
}

void ChannelListModel::narrowRows(QList<QByteArray> words, int from)
{
    if (!words.isEmpty())
        ensureFolded();
    // The longest word is the rarest, so it goes first and leaves the fewest
    // rows to the others.
    std::stable_sort(words.begin(), words.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    for (const QByteArray &word : std::as_const(words)) {
        const auto first = m_match.begin() + from;
        const size_t candidates = size_t(std::count(first, m_match.end(), char(1)));
        if (candidates == 0)
            return;
        if (candidates * 16 > size_t(m_match.end() - first)) {
            keepRowsHolding(word, from);
            continue;
        }
        // Few rows left: search just those, in id order, so the folded texts
        // are read front to back.
        for (size_t id = size_t(from); id < m_match.size(); ++id) {
            if (m_match[id] && !contains(int(id), word))
                m_match[id] = 0;
        }
    }
}

void ChannelListModel::keepRowsHolding(const QByteArray &word, int from)
{
    // One search through the folded texts of all rows from `from` on: the
    // search skips rows without the word at the speed of memory.
    const char *begin = m_folded.constData();
    const char *end = begin + m_folded.size();
    const char *at = begin + m_foldedAt[size_t(from)];
    auto rowStart = m_foldedAt.begin() + from;
    while (at < end) {
        const char *hit =
            static_cast<const char *>(memmem(at, size_t(end - at), word.constData(), size_t(word.size())));
        if (!hit)
            break;
        // The row holding the hit; rows lie in the buffer in id order.
        rowStart = std::upper_bound(rowStart, m_foldedAt.end(), quint32(hit - begin)) - 1;
        char &match = m_match[size_t(rowStart - m_foldedAt.begin())];
        if (match)
            match = 2;
        at = begin + *(rowStart + 1);
    }
    for (auto it = m_match.begin() + from; it != m_match.end(); ++it)
        *it = *it == 2 ? 1 : 0;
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
    // Words are separated by any blank.
    QList<QByteArray> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text[i].isSpace();
        if (!blank && start < 0)
            start = i;
        if (blank && start >= 0) {
            const QByteArray folded = foldForFilter(QStringView(text).mid(start, i - start)).toUtf8();
            if (!folded.isEmpty() && !words.contains(folded))
                words.append(folded);
            start = -1;
        }
    }
    m_filterText = text;
    if (words == m_words)
        return;

    // A narrower filter can only hide rows: search the shown ones for the words
    // that are new.
    bool narrower = isFiltered();
    for (const QByteArray &old : std::as_const(m_words)) {
        narrower = narrower && std::any_of(words.cbegin(), words.cend(),
                                           [&](const QByteArray &w) { return w.contains(old); });
    }
    relayout(QAbstractItemModel::NoLayoutChangeHint, [&] {
        if (words.isEmpty()) {
            m_words.clear();
            m_shown = {};
            m_match = {};
            return;
        }
        if (narrower) {
            QList<QByteArray> added;
            for (const QByteArray &w : std::as_const(words)) {
                if (!m_words.contains(w))
                    added.append(w);
            }
            m_words = words;
            narrowRows(added);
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
        list->appendRecords(reinterpret_cast<const char *>(mapped), size);
        file.unmap(const_cast<uchar *>(mapped));
        return;
    }
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size || file.error() != QFileDevice::NoError)
        return;
    list->appendRecords(bytes);
}
