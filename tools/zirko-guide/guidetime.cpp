/*
 * Turns an XMLTV time such as "20240229120000 +0130" into seconds since 1970 in UTC.
 * parseXmltvTime cuts the leading digits into fields, checks them against the calendar, reads the
 * offset behind them and hands the date to daysFromCivil. A failure returns false with a fixed
 * text as the reason and leaves *epoch untouched.
 */
#include "guide.h"

namespace guide {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years start in March here, so the leap day comes last and one formula gives the month
    // starts. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 is 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The caller must know that s holds n digits from at on; nothing is checked here.
int digits(std::string_view s, size_t at, size_t n)
{
    int v = 0;
    for (size_t i = at; i < at + n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

} // namespace

bool parseXmltvTime(std::string_view text, qint64 *epoch, const char **error)
{
    auto fail = [&](const char *why) {
        if (error)
            *error = why;
        return false;
    };
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    if (n != 10 && n != 12 && n != 14)
        return fail("a time that is not YYYYMMDDhhmmss");
    const int year = digits(text, 0, 4);
    const int month = digits(text, 4, 2);
    const int day = digits(text, 6, 2);
    const int hour = digits(text, 8, 2);
    const int minute = n >= 12 ? digits(text, 10, 2) : 0;
    int second = n >= 14 ? digits(text, 12, 2) : 0;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays, so the index stays within 0 to 11.
    if (year < 1900 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leapYear(year)) || hour > 23 || minute > 59 || second > 60)
        return fail("an impossible date or time");
    // Unix time has no leap second, so 60 counts as 59.
    if (second == 60)
        second = 59;

    std::string_view rest = text.substr(n);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
    qint64 offset = 0;
    if (rest.empty() || rest == "Z" || rest == "UTC" || rest == "GMT") {
        offset = 0;
    } else if (rest[0] == '+' || rest[0] == '-') {
        std::string_view o = rest.substr(1);
        std::string packed;
        if (o.size() == 5 && o[2] == ':')
            packed = std::string(o.substr(0, 2)) + std::string(o.substr(3, 2));
        else
            packed = std::string(o);
        if (packed.size() != 4 && packed.size() != 2)
            return fail("an unknown time offset");
        for (char c : packed)
            if (c < '0' || c > '9')
                return fail("an unknown time offset");
        const int oh = digits(packed, 0, 2);
        const int om = packed.size() == 4 ? digits(packed, 2, 2) : 0;
        if (oh > 14 || om > 59)
            return fail("an unknown time offset");
        // +0130 gives 5400 s, which is subtracted below: 12:00 there is 10:30 UTC.
        offset = (oh * 60 + om) * 60;
        if (rest[0] == '-')
            offset = -offset;
    } else {
        return fail("an unknown time offset");
    }
    *epoch = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 +
             second - offset;
    return true;
}

} // namespace guide
