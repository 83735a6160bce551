/*
 * Builds a made up XMLTV guide from an IPTV playlist in two steps: the playlist's entries become a
 * list of channels, and that list becomes the guide text. The genre of a channel selects a fixed
 * set of titles, and its position in the list decides where its rotation of titles and lengths
 * begins. No state is kept and no clock is read, so the same channels and time give the same
 * guide.
 */
#include "demoguide.h"
#include "guide.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace guide {

namespace {

// Escapes <, >, & and double quotes but not single quotes, so attributes built with it must stay
// in double quotes.
QString xml(const QString &s)
{
    return s.toHtmlEscaped();
}

// The time is formatted in UTC, which is what makes the fixed offset right: 0 gives
// "19700101000000 +0000".
QString xmltvTime(qint64 t)
{
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(" +0000");
}

// Matches parts of words, and the first match wins: "Sports News" gets the news titles. No branch
// returns an empty list, which demoGuide() relies on when it divides by the list's size.
QStringList titlesFor(const QString &genre)
{
    const QString g = genre.toLower();
    if (g.contains(QLatin1String("news")) || g.contains(QLatin1String("politic")) ||
        g.contains(QLatin1String("weather")))
        return {QStringLiteral("Morning Briefing"), QStringLiteral("World at Noon"),
                QStringLiteral("The Debate"),       QStringLiteral("Markets Today"),
                QStringLiteral("Weather Outlook"),  QStringLiteral("Evening Report")};
    if (g.contains(QLatin1String("movie")) || g.contains(QLatin1String("entertain")))
        return {QStringLiteral("The Silent Harbour"), QStringLiteral("Midnight Express Train"),
                QStringLiteral("Laughing Matters"), QStringLiteral("A Summer in Piran"),
                QStringLiteral("Classic Double Bill")};
    if (g.contains(QLatin1String("sport")))
        return {QStringLiteral("Match of the Day"), QStringLiteral("Cycling: Mountain Stage"),
                QStringLiteral("Tennis Highlights"), QStringLiteral("Sports Desk"),
                QStringLiteral("Live Football")};
    if (g.contains(QLatin1String("kid")))
        return {QStringLiteral("The Busy Beavers"), QStringLiteral("Rocket Rabbit"),
                QStringLiteral("Story Time"), QStringLiteral("Puzzle Pals")};
    if (g.contains(QLatin1String("music")))
        return {QStringLiteral("Top 20 Countdown"), QStringLiteral("Live on Stage"),
                QStringLiteral("Jazz Nights"), QStringLiteral("Unplugged Sessions")};
    return {QStringLiteral("Nature's Wonders"), QStringLiteral("Around the World"),
            QStringLiteral("Kitchen Stories"),  QStringLiteral("Science Explained"),
            QStringLiteral("Evening Magazine"), QStringLiteral("Late Show")};
}

} // namespace

QList<DemoChannel> demoChannelsFromM3u(const QByteArray &m3u)
{
    QList<DemoChannel> out;
    // An entry without a tvg-id is left out because its programmes would have no channel id to
    // refer to.
    for (const M3uEntry &e : m3uEntries(m3u))
        if (!e.tvgId.isEmpty())
            out << DemoChannel{e.tvgId, e.title.isEmpty() ? e.tvgName : e.title, e.group};
    return out;
}

QByteArray demoGuide(const QList<DemoChannel> &channels, qint64 now)
{
    QString out = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"zirko-guide demo\">\n");
    for (const DemoChannel &c : channels)
        out += QStringLiteral("  <channel id=\"%1\"><display-name>%2</display-name></channel>\n")
                   .arg(xml(c.id), xml(c.name));
    static const int kLengths[] = {30, 60, 45, 90, 30, 60};
    // Rounds down to a half hour by integer division: for now = 100000, 13600 / 1800 is 7, so the
    // guide starts at 12600.
    const qint64 from = (now - 24 * 3600) / 1800 * 1800;
    const qint64 to = now + 7 * 24 * 3600;
    for (int ci = 0; ci < channels.size(); ++ci) {
        const DemoChannel &c = channels[ci];
        const QStringList titles = titlesFor(c.genre);
        // Starting at the channel's index keeps neighbours from running in step: channel 0 opens
        // with 30 minutes, channel 1 with 60 and the second title.
        int n = ci;
        // Only the start is tested against the end of the window, so the last programme may run
        // past it.
        for (qint64 t = from; t < to; ++n) {
            const qint64 stop = t + kLengths[n % 6] * 60;
            const QString title = titles[n % titles.size()];
            // The part number counts from 1 for each channel: channel 2 starts with n = 2, and 2 -
            // 2 + 1 is 1.
            out += QStringLiteral(
                       "  <programme start=\"%1\" stop=\"%2\" channel=\"%3\"><title lang=\"en\">%4</title>"
                       "<desc lang=\"en\">%5 on %6: part %7 of the demo schedule.</desc></programme>\n")
                       .arg(xmltvTime(t), xmltvTime(stop), xml(c.id), xml(title), xml(title), xml(c.name))
                       .arg(n - ci + 1);
            // The next programme starts exactly where this one stops, leaving no gap or overlap.
            t = stop;
        }
    }
    out += QStringLiteral("</tv>\n");
    return out.toUtf8();
}

} // namespace guide
