/*
 * Decodes fixed-size channel records into table rows and keeps the rows sorted by one column.
 * LoadChannelList() hands a file's bytes to appendRecords(), which decodes each record into a Row
 * and puts the rows in the order that sortedOrder() finds. For that, a ChannelComparator made for
 * the current locale turns each cell of the sort column into a key, read as a date or time, as a
 * number and as text. Rows change only between the model's begin and end or layout signals, on
 * which attached views depend.
 */
#include "channellist.h"

#include "platform/ansi.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;
// Dates count in milliseconds from this day: 1900-01-01 is day 2.
const QDate kDayZero(1899, 12, 30);

// The apostrophe counts as a letter because Qt's formats put literal text between apostrophes; it
// must not be taken for a separator.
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
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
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

// Blanks around the digits are dropped; a sign, an empty text or more than maxDigits characters
// give no value. The limit also keeps v from overflowing, so it must stay below ten.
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

// Compares instead of subtracting, since the difference of two qint64 values need not fit an int.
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
    // Used by dateTimeValue() alone, to let a text that does not begin with a digit through to the
    // parser.
    m_monthNameFirst =
        m >= 0 && dateFormat.mid(m, 3) == QLatin1String("MMM") && (d < 0 || m < d) && (y < 0 || m < y);
    // Each position is the number of other parts that stand before it. "M/d/yy" has M at 0, d at 2
    // and y at 5, which gives month 0, day 1 and year 2. A format that lacks a part leaves the
    // positions as they were.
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

// Tries the short and long forms, both as written inside a date and standing alone, since some
// languages inflect the name. Returns 0 when none fits.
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
    // Exactly three parts, so that the positions 0 to 2 are valid indexes below.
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
    // Goes by the digits written, not by the value: "49" is 2049 and "50" is 1950, but "0050"
    // stays the year 50.
    if (parts[m_yearPos].size() <= 2)
        *year += *year < 50 ? 2000 : 1900;
    const QDate date(*year, *month, *day);
    // The parts were checked for length only; a day such as February 30 is refused here.
    if (!date.isValid())
        return std::nullopt;
    return kDayZero.daysTo(date) * kMsPerDay;
}

// ampm is -1 for AM, 1 for PM and 0 for a 24-hour time. The result is in milliseconds since
// midnight, at most 86399000, which fits an int.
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
        // The hour modulo 12 turns 12 into 0 before PM adds its 12 hours, so 12 AM is hour 0 and
        // 12 PM is hour 12.
        if (*h < 1 || *h > 12)
            return std::nullopt;
        *h = (*h % 12) + (ampm > 0 ? 12 : 0);
    } else if (*h > 23) {
        return std::nullopt;
    }
    return ((*h * 60 + *m) * 60 + *s) * 1000;
}

// Takes the text apart from its end: an AM or PM mark, then a time, then the rest as a date. With
// "M/d/yy" and ":", "1/2/03 4:05 PM" gives 57900000 ms for the time, added to the days up to
// 2003-01-02. A part that does not parse refuses the whole text, which compare() may then still
// take as a number or text.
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
        // A mark needs a time before it; a date followed by "AM" is no date.
        return std::nullopt;
    }
    if (tokens.isEmpty())
        return time; // a time alone counts on day zero
    // The rest is the date, blanks inside it kept as they were.
    const QStringView first = tokens.first();
    const QStringView lastDate = tokens.last();
    // The tokens are views into one text, so the stretch from the start of the first to the end of
    // the last is the date with its inner blanks.
    const QStringView datePart(first.data(), lastDate.data() + lastDate.size() - first.data());
    const auto date = parseDate(datePart);
    if (!date)
        return std::nullopt;
    // A date without a time counts as midnight.
    return *date + time.value_or(0);
}

// Only the part before the first blank is read, so "128 kbps" is 128. A text that begins with a
// blank has an empty part there and is no number.
std::optional<double> ChannelComparator::numberValue(QStringView text) const
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QStringView head = blank < 0 ? text : text.left(blank);
    if (head.isEmpty())
        return std::nullopt;
    // The plain reading goes first: "1.234" is a little over one even where the locale groups
    // digits with a point.
    if (isPlainNumber(head))
        return head.toDouble();
    // The second reading only matters when the locale's separators occur.
    const bool hasGroup = !m_groupSep.isEmpty() && head.contains(m_groupSep);
    const bool hasDecimal =
        !m_decimal.isEmpty() && m_decimal != QLatin1String(".") && head.contains(m_decimal);
    if (!hasGroup && !hasDecimal)
        return std::nullopt;
    QString local = head.toString();
    // Grouping must go before the decimal sign is replaced. With "." for groups and "," for
    // decimals, "1.234,5" becomes "1234,5" and then "1234.5"; the other way round the new point
    // would be removed as well.
    if (!m_groupSep.isEmpty())
        local.remove(m_groupSep);
    if (!m_decimal.isEmpty() && m_decimal != QLatin1String("."))
        local.replace(m_decimal, QLatin1String("."));
    if (local != head && isPlainNumber(local))
        return local.toDouble();
    return std::nullopt;
}

// The key keeps a view of text, not a copy, so the text must outlive it. Both readings are stored
// when both succeed, because compare() uses one only if the other key has it too.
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

// Takes the first kind that both keys share: date or time, number, then text. A number beside a
// name is thus compared as text.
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
    // One caption for each field, in field order. headerData() checks its section against
    // kFieldCount alone, so the list must have that many entries.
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

// Does not reorder the rows. The locale takes effect at the next sort, when sortedOrder() makes a
// new comparator.
void ChannelListModel::setLocale(const QLocale &locale)
{
    m_locale = locale;
}

int ChannelListModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so any valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ChannelListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ChannelRecord::kFieldCount;
}

// The view points into the row's own string and must not be kept once the rows change. A row or
// column out of range gives an empty view.
QStringView ChannelListModel::textView(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ChannelRecord::kFieldCount)
        return {};
    const Row &r = m_rows[row];
    return QStringView(r.texts).mid(r.start[column], r.start[column + 1] - r.start[column]);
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

// record must hold a whole record. Texts of 3, 0 and 5 bytes give the starts 0, 3, 3 and 8. These
// are byte offsets which textView() uses as character positions, so the decoding has to yield one
// UTF-16 unit per byte.
ChannelListModel::Row ChannelListModel::decodeRow(const char *record)
{
    // Gather the 13 texts into one run of bytes and decode it in one go, so a
    // row costs a single string.
    char buffer[ChannelRecord::kFieldCount * ChannelRecord::kMaxTextBytes];
    Row row;
    int used = 0;
    for (int f = 0; f < ChannelRecord::kFieldCount; ++f) {
        // The buffer has kMaxTextBytes for each field, so no length may exceed that.
        const int n = ChannelRecord::textLength(record, f);
        std::memcpy(buffer + used, ChannelRecord::textStart(record, f), size_t(n));
        row.start[f] = quint16(used);
        used += n;
    }
    // The closing offset gives the last field its end, so textView() needs no special case for it.
    row.start[ChannelRecord::kFieldCount] = quint16(used);
    row.texts = Ansi::decode(QByteArrayView(buffer, used));
    return row;
}

void ChannelListModel::appendRecords(const char *data, qsizetype size)
{
    // Rounds down: bytes after the last whole record are ignored.
    const qsizetype count = size / ChannelRecord::kBytes;
    if (count <= 0)
        return;
    if (m_rows.isEmpty()) {
        // The usual case, a fresh list: fill and sort before any view sees a row.
        beginResetModel();
        m_rows.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            m_rows.append(decodeRow(data + i * ChannelRecord::kBytes));
        // The keys view the texts in m_rows, so the order must be complete before the loop below
        // moves any row out.
        const std::vector<int> order = sortedOrder();
        QVector<Row> sorted;
        sorted.reserve(m_rows.size());
        for (int i : order)
            sorted.append(std::move(m_rows[i]));
        m_rows = std::move(sorted);
        endResetModel();
        return;
    }
    // With rows already present, the new ones are announced at the end and then sorted as a layout
    // change. A reset would cost the views their selection and current row.
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(count) - 1);
    m_rows.reserve(first + count);
    for (qsizetype i = 0; i < count; ++i)
        m_rows.append(decodeRow(data + i * ChannelRecord::kBytes));
    endInsertRows();
    sortRows();
}

void ChannelListModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    // clear() may keep the allocated memory; this gives it back.
    m_rows.squeeze();
    endResetModel();
}

// The requested direction is not used; rows are put in ascending order. The column is remembered,
// so records appended later are sorted by it too.
void ChannelListModel::sort(int column, Qt::SortOrder)
{
    if (column < 0 || column >= ChannelRecord::kFieldCount)
        return;
    m_sortColumn = column;
    sortRows();
}

// Returns the old row numbers in their new order: the first entry is the row that comes first.
// Rows that compare equal keep their present order, so sorting by one column and then another
// leaves ties in the order of the former.
std::vector<int> ChannelListModel::sortedOrder() const
{
    const ChannelComparator comparator(m_locale);
    const int n = int(m_rows.size());
    // Keys sit beside their row numbers, so the sort reads memory in order.
    struct Item
    {
        ChannelComparator::Key key;
        int row;
    };
    std::vector<Item> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i)
        items.push_back({comparator.key(textView(i, m_sortColumn)), i});
    // A merge sort stays safe and stable even where mixed dates, numbers and
    // texts make the comparison intransitive.
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item &a, const Item &b) { return comparator.compare(a.key, b.key) < 0; });
    std::vector<int> order;
    order.reserve(n);
    for (const Item &item : items)
        order.push_back(item.row);
    return order;
}

void ChannelListModel::sortRows()
{
    if (m_rows.size() < 2)
        return;
    // Must come before any row moves, as views save their positions as persistent indexes when
    // they get this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> order = sortedOrder();
    QVector<Row> sorted;
    sorted.reserve(m_rows.size());
    // The inverse of order, needed to find where an old row went. An order of 2, 0, 1 gives row 0
    // the new place 1, row 1 the place 2 and row 2 the place 0.
    std::vector<int> newRowOf(order.size());
    for (int i = 0; i < int(order.size()); ++i) {
        sorted.append(std::move(m_rows[order[i]]));
        newRowOf[order[i]] = i;
    }
    m_rows = std::move(sorted);

    // Fetched after the first signal, so that indexes made in answer to it are moved too. Without
    // this step a selection would stay at its row number and mark another station.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(index.isValid() ? createIndex(newRowOf[index.row()], index.column()) : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void LoadChannelList(ChannelListModel *list, const QString &path)
{
    if (!list)
        return;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    // Less than one record adds nothing, and an empty file never gets as far as map().
    if (size < ChannelRecord::kBytes)
        return;
    // Mapped where the file system allows it, else read whole; a read that
    // fails or comes up short adds nothing.
    if (const uchar *mapped = file.map(0, size)) {
        // decodeRow() copies the texts out of the mapped bytes, so the file can be unmapped as
        // soon as this returns.
        list->appendRecords(reinterpret_cast<const char *>(mapped), size);
        file.unmap(const_cast<uchar *>(mapped));
        return;
    }
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size || file.error() != QFileDevice::NoError)
        return;
    list->appendRecords(bytes);
}
