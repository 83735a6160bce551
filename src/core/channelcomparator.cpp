#include "core/channelcomparator.h"

#include <QDate>
#include <QTime>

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

