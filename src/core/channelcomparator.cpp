#include "core/channelcomparator.h"

#include <QDate>
#include <QHash>
#include <QMutex>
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
    // Languages whose collation leaves printable ASCII alone (no contraction
    // such as a "ch" or "aa" letter, punctuation not ignored); the table is
    // still checked against the collator before it is used.
    static const QLocale::Language kAsciiByTable[] = {QLocale::English, QLocale::German,  QLocale::French,
                                                      QLocale::Italian, QLocale::Spanish, QLocale::Portuguese,
                                                      QLocale::Dutch};
    if (!m_binaryText && std::find(std::begin(kAsciiByTable), std::end(kAsciiByTable), locale.language()) !=
                             std::end(kAsciiByTable)) {
        // Made once for each locale: it takes a few thousand comparisons.
        static QMutex mutex;
        static QHash<QString, std::optional<AsciiTable>> tables;
        const QMutexLocker lock(&mutex);
        const QString name = locale.name();
        auto it = tables.constFind(name);
        if (it == tables.constEnd())
            it = tables.insert(name, asciiTableOf(m_collator));
        m_ascii = *it;
    }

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
    // Only texts that look like a date or a time are tried at all. One pass
    // over the text: every cell of a column is asked when it sorts.
    int dateSeps = 0;
    bool timeSep = false;
    for (QChar c : text) {
        dateSeps += c == m_dateSep;
        timeSep = timeSep || c == m_timeSep;
    }
    if (dateSeps < 2 && !timeSep)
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

// --- Sorting a column ------------------------------------------------------

namespace {

bool isTableChar(char16_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

} // namespace

bool ChannelComparator::asciiKey(const AsciiTable &table, QStringView text, std::vector<quint8> &out)
{
    for (QChar c : text) {
        if (!isTableChar(c.unicode()))
            return false;
    }
    // All primary weights (never zero), a zero ending them, then the case
    // weights: a text that is a start of another sorts first, and case counts
    // only where every primary weight is equal.
    for (QChar c : text)
        out.push_back(table.primary[c.unicode()]);
    out.push_back(0);
    for (QChar c : text)
        out.push_back(table.tertiary[c.unicode()]);
    return true;
}

std::optional<ChannelComparator::AsciiTable> ChannelComparator::asciiTableOf(const QCollator &collator)
{
    auto cmp = [&](QStringView a, QStringView b) { return collator.compare(a, b); };
    std::vector<char16_t> chars;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        chars.push_back(c);
    std::stable_sort(chars.begin(), chars.end(),
                     [&](char16_t a, char16_t b) { return cmp(QStringView(&a, 1), QStringView(&b, 1)) < 0; });
    AsciiTable table;
    quint8 primary = 1;
    quint8 tertiary = 1;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0) {
            const char16_t a[] = {chars[i - 1], u'b'};
            const char16_t b[] = {chars[i], u'a'};
            if (cmp(QStringView(a, 1), QStringView(b, 1)) == 0) {
                // The same weights: tertiary stays.
            } else if (cmp(QStringView(a, 2), QStringView(b, 2)) > 0) {
                // Only the case differs: the next letter decides first.
                ++tertiary;
            } else {
                ++primary;
                tertiary = 1;
            }
        }
        table.primary[chars[i]] = primary;
        table.tertiary[chars[i]] = tertiary;
    }

    // The check: texts where a collation could part from the table (case,
    // punctuation, digits, blanks, the empty text, the start of another), and
    // every pair of letters against its neighbours, which shows a contraction.
    QStringList texts{"",    " ",          "a",         "A",     "ab",    "aB",    "Ab",    "AB",   "a b",
                      "a-b", "ab-",        "a_b",       "a.b",   "a1",    "a10",   "a2",    "1",    "10",
                      "9",   "-1",         "co-op",     "coop",  "co op", "Co-op", "don't", "dont", "x y",
                      "xy",  "http://a.b", "https://a", "www.a", "A1b",   "a1B",   "a  b",  "a!",   "a?",
                      "a~",  "~a",         "_a",        "Z",     "z"};
    for (char16_t c : chars)
        texts << QString(QChar(c)) << QString(QChar(c)) + QLatin1Char('a');
    for (char16_t x = u'a'; x <= u'z'; ++x) {
        for (char16_t y = u'a'; y <= u'z'; ++y) {
            const QString pair = QString(QChar(x)) + QChar(y);
            texts << pair << QString(QChar(x)).toUpper() + QChar(y) << pair.toUpper();
        }
        texts << QString(QChar(x)) + QLatin1String("{");
    }
    std::vector<std::vector<quint8>> keys(size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!asciiKey(table, texts[i], keys[size_t(i)]))
            return std::nullopt;
    }
    // Sorted by table, each text must stand above the one before it in the
    // collator's eyes too (equal only where the keys are equal).
    std::vector<qsizetype> order(size_t(texts.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
    for (size_t i = 1; i < order.size(); ++i) {
        const int byTable = keys[size_t(order[i - 1])] == keys[size_t(order[i])] ? 0 : -1;
        const int byCollator = cmp(texts[order[i - 1]], texts[order[i]]);
        if ((byCollator < 0 ? -1 : (byCollator > 0 ? 1 : 0)) != byTable)
            return std::nullopt;
    }
    return table;
}

void ChannelComparator::sort(std::vector<int> &items, const std::function<QStringView(int)> &textOf) const
{
    const size_t n = items.size();
    std::vector<QStringView> texts;
    texts.reserve(n);
    std::vector<qint64> whens(n);
    std::vector<double> numbers(n);
    size_t dates = 0;
    size_t plainNumbers = 0; // numbers that are no date
    for (size_t i = 0; i < n; ++i) {
        texts.push_back(textOf(items[i]));
        if (const auto when = dateTimeValue(texts[i])) {
            whens[i] = *when;
            ++dates;
        } else if (const auto number = numberValue(texts[i])) {
            numbers[i] = *number;
            ++plainNumbers;
        }
    }
    if (dates == 0 && plainNumbers == 0) {
        sortTexts(items, texts);
        return;
    }
    // A column of dates alone, or of numbers alone, compares as a total
    // order too: by value, ties in their place before.
    if (dates == n || plainNumbers == n) {
        std::vector<quint32> order(n);
        std::iota(order.begin(), order.end(), quint32(0));
        if (dates == n)
            std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
                return whens[a] != whens[b] ? whens[a] < whens[b] : a < b;
            });
        else
            std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
                return numbers[a] != numbers[b] ? numbers[a] < numbers[b] : a < b;
            });
        std::vector<int> sorted(n);
        for (size_t i = 0; i < n; ++i)
            sorted[i] = items[order[i]];
        items = std::move(sorted);
        return;
    }
    // Dates or numbers among texts may make the comparison intransitive: then
    // only the merge sort itself says what the order is.
    struct Item
    {
        Key key;
        int item;
    };
    std::vector<Item> keyed;
    keyed.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        keyed.push_back({key(texts[i]), items[i]});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const Item &a, const Item &b) { return compare(a.key, b.key) < 0; });
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = keyed[i].item;
}

void ChannelComparator::sortTexts(std::vector<int> &items, const std::vector<QStringView> &texts) const
{
    // Texts alone compare as a total order, so any sort that breaks ties by
    // the place before gives what the stable merge sort gives. Each text gets
    // a byte key where it can (its UTF-16 units in the C locale, its table
    // key for printable ASCII elsewhere), all in one buffer; eight bytes of it
    // past the part all keys share sit beside the item, so most comparisons
    // read no further.
    const size_t n = items.size();
    std::vector<quint8> bytes;
    std::vector<size_t> keyAt(n + 1);
    std::vector<char> hasKey(n, 0);
    for (size_t i = 0; i < n; ++i) {
        keyAt[i] = bytes.size();
        if (m_binaryText) {
            // Each unit as UTF-8 would write a character of its number: the
            // bytes keep the units' order, and ASCII takes one byte.
            for (QChar c : texts[i]) {
                const char16_t u = c.unicode();
                if (u < 0x80) {
                    bytes.push_back(quint8(u));
                } else if (u < 0x800) {
                    bytes.push_back(quint8(0xC0 | (u >> 6)));
                    bytes.push_back(quint8(0x80 | (u & 0x3F)));
                } else {
                    bytes.push_back(quint8(0xE0 | (u >> 12)));
                    bytes.push_back(quint8(0x80 | ((u >> 6) & 0x3F)));
                    bytes.push_back(quint8(0x80 | (u & 0x3F)));
                }
            }
            hasKey[i] = 1;
        } else if (m_ascii) {
            hasKey[i] = asciiKey(*m_ascii, texts[i], bytes) ? 1 : 0;
            if (!hasKey[i])
                bytes.resize(keyAt[i]);
        }
    }
    keyAt[n] = bytes.size();
    auto keyLength = [&](size_t i) { return keyAt[i + 1] - keyAt[i]; };

    size_t shared = SIZE_MAX;
    size_t first = SIZE_MAX;
    for (size_t i = 0; i < n && shared > 0; ++i) {
        if (!hasKey[i])
            continue;
        if (first == SIZE_MAX) {
            first = i;
            shared = keyLength(i);
            continue;
        }
        const quint8 *a = bytes.data() + keyAt[first];
        const quint8 *b = bytes.data() + keyAt[i];
        shared = size_t(std::mismatch(a, a + std::min(shared, keyLength(i)), b).first - a);
    }
    if (shared == SIZE_MAX)
        shared = 0;

    // Texts without a key compare by the collator, by its sort key where both
    // lack one.
    std::vector<std::optional<QCollatorSortKey>> collation(n);
    for (size_t i = 0; i < n; ++i) {
        if (!hasKey[i])
            collation[i] = m_collator.sortKey(texts[i].toString());
    }

    struct Item
    {
        quint64 head; // bytes shared..shared + 7 of the key, high first, zeros past its end
        quint32 at;   // the item's place before the sort
    };
    std::vector<Item> order(n);
    for (size_t i = 0; i < n; ++i) {
        quint64 head = 0;
        if (hasKey[i]) {
            const size_t length = keyLength(i);
            for (size_t k = shared; k < shared + 8; ++k)
                head = (head << 8) | (k < length ? bytes[keyAt[i] + k] : 0);
        }
        order[i] = {head, quint32(i)};
    }
    std::sort(order.begin(), order.end(), [&](const Item &a, const Item &b) {
        int c = 0;
        if (hasKey[a.at] && hasKey[b.at]) {
            if (a.head != b.head)
                return a.head < b.head;
            // Zeros past a key's end make a shorter key's head equal to a
            // longer one's; the full keys settle it.
            const size_t la = keyLength(a.at);
            const size_t lb = keyLength(b.at);
            const size_t from = std::min({shared, la, lb});
            const size_t common = std::min(la, lb) - from;
            c = common == 0 ? 0
                            : std::memcmp(bytes.data() + keyAt[a.at] + from,
                                          bytes.data() + keyAt[b.at] + from, common);
            if (c == 0)
                c = la < lb ? -1 : (la > lb ? 1 : 0);
        } else if (!hasKey[a.at] && !hasKey[b.at]) {
            c = collation[a.at]->compare(*collation[b.at]);
        } else {
            c = m_collator.compare(texts[a.at], texts[b.at]);
        }
        return c != 0 ? c < 0 : a.at < b.at;
    });
    std::vector<int> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = items[order[i].at];
    items = std::move(sorted);
}
